// zavrin-tagtool intake PATH...: the intake's result for the paths as one JSON object.
#include <cstdio>
#include <filesystem>

#include "json_tags.h"
#include "registry.h"
#include "tags/intake.h"

namespace {

int run(const std::vector<std::string>& args) {
  std::vector<std::filesystem::path> paths(args.begin(), args.end());
  auto result = zavrin::read_release(paths);
  std::printf("%s\n", zavrin::tagtool::dump(zavrin::tagtool::intake_to_json(result)).c_str());
  return 0;
}

zavrin::tagtool::Register reg("intake", run);

}  // namespace
