// Start-up lives in the app module; this file only hands over to it.
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  if (auto answered = zavrin::answer_info_arguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc)))
    return *answered;
  return zavrin::user_main(argc, argv);
}
