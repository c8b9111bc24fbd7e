#pragma once
// What a shell command prints, for tests that ask an independent tool (ImageMagick's
// identify, ffprobe) about a file. Empty when the command cannot be started.
#include <cstdio>
#include <string>

namespace zavrin {

inline std::string shell_output(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  return out;
}

}  // namespace zavrin
