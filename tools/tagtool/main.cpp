/*
 * Looks up the first argument in the command table, runs that command on the rest and returns its
 * exit code, or 2 for an unknown name.
 */
#include <cstdio>

#include "platform/save_files.h"
#include "registry.h"

namespace zavrin::tagtool {
// Built on the first call, so Register objects in other files can fill it before main() in
// whatever order they are initialised.
std::map<std::string, Command>& commands() {
  static std::map<std::string, Command> table;
  return table;
}
}  // namespace zavrin::tagtool

int main(int argc, char** argv) {
  zavrin::ignore_file_size_signal();  // as the program does: saves past the limit fail
  auto& table = zavrin::tagtool::commands();
  if (argc < 2 || !table.count(argv[1])) {
    std::fprintf(stderr, "usage: zavrin-tagtool COMMAND ARGS...\ncommands:");
    for (auto& [name, _] : table) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  return table[argv[1]](args);
}
