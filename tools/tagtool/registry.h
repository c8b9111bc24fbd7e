#pragma once
// Commands of zavrin-tagtool register themselves here; main() dispatches by name.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zavrin::tagtool {

using Command = std::function<int(const std::vector<std::string>& args)>;

std::map<std::string, Command>& commands();

struct Register {
  Register(const std::string& name, Command command) { commands()[name] = std::move(command); }
};

}  // namespace zavrin::tagtool
