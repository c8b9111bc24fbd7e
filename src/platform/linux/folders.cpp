/*
 * Finds out where the program runs: the user's folders and names, and a description of the system
 * and its hardware. Folder lookups take the environment as a function, so a caller can supply its
 * own values, and fall back to the user database or a fixed default when a variable is missing or
 * unusable. The parsers for user-dirs.dirs and os-release work on text passed in, apart from the
 * functions that read the files. private_folder_fault is the shared test for a folder that no
 * other user can use.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace zavrin {
namespace {

// An unreadable file gives the same empty text as an empty one. The limit is checked between
// blocks of 4096 bytes, so a limit that is no multiple of that can be passed by part of a block.
std::string read_text(const std::filesystem::path& path, std::size_t limit = 1 << 20) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string out;
  char buffer[4096];
  while (in && out.size() < limit) {
    in.read(buffer, sizeof buffer);
    // The last block is usually short and sets the end-of-file state, yet gcount still holds its
    // bytes, so it is appended before the loop condition is tested.
    out.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A shell-style value as these files write it: "..." with \-escapes, '...', or bare.
std::string unquote(std::string_view v) {
  v = trim(v);
  std::string out;
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
    v = v.substr(1, v.size() - 2);
    for (std::size_t i = 0; i < v.size(); ++i) {
      // The backslash is dropped and the next character taken as it is, so \" gives a quote. A
      // backslash at the very end has nothing to escape and is kept.
      if (v[i] == '\\' && i + 1 < v.size()) ++i;
      out += v[i];
    }
    return out;
  }
  if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') return std::string(v.substr(1, v.size() - 2));
  return std::string(v);
}

std::optional<std::string> passwd_field(int which) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buffer[4096];
  // The entry's strings lie in the local buffer, which is why the result is returned as a copy. A
  // failed lookup, a missing entry and an empty field all give no value.
  if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) != 0 || !found) return std::nullopt;
  const char* v = which == 0 ? pw.pw_dir : which == 1 ? pw.pw_name : pw.pw_gecos;
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

}  // namespace

std::optional<std::string> env_value(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise. A variable that is set
  // but empty comes back as an empty string, not as missing.
  std::string key(name);
  const char* v = std::getenv(key.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

EnvLookup system_env() {
  return [](std::string_view name) { return env_value(name); };
}

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe;
}

std::filesystem::path home_folder(const EnvLookup& env) {
  // A relative HOME is passed over, since it would point to a different place with each working
  // folder. An empty path means that no home folder was found.
  if (auto h = env("HOME"); h && !h->empty() && h->front() == '/') return *h;
  if (auto d = passwd_field(0); d && d->front() == '/') return *d;
  return {};
}

// Returns the reason why the folder is not private, or nothing when it is. lstat looks at the name
// itself, so a link is refused even if its target would pass.
std::optional<std::string> private_folder_fault(const std::filesystem::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return std::string(std::strerror(errno));
  if (S_ISLNK(st.st_mode)) return std::string("it is a link");
  if (!S_ISDIR(st.st_mode)) return std::string("it is not a folder");
  if (st.st_uid != ::getuid()) return "it belongs to user " + std::to_string(st.st_uid);
  // No permission for group or others may be set: 0700 passes, while 0750 leaves 050 and is
  // reported as mode 0750.
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("others can use it (mode ") + mode + ")";
  }
  return std::nullopt;
}

Result<std::filesystem::path> private_temp_dir(const std::string& name) {
  std::filesystem::path dir = "/tmp/" + name + "-" + std::to_string(::getuid());
  // An existing folder is accepted at this point because the check below applies to it as well.
  // For the name app and user 1000 the path is /tmp/app-1000.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return err("cannot make " + dir.string() + ": " + std::strerror(errno));
  }
  // Someone else's folder, a link, or one others can write into could let another
  // user read our files or stand in for us.
  if (auto fault = private_folder_fault(dir)) return err(dir.string() + " is not ours alone: " + *fault);
  return dir;
}

std::optional<std::string> parse_user_dirs_download(std::string_view text, const std::string& home) {
  std::optional<std::string> found;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == '#') continue;
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR";
    if (line.substr(0, key.size()) != key) continue;
    std::string_view rest = trim(line.substr(key.size()));
    // The key was compared only as a prefix; asking for = next turns away longer names such as
    // XDG_DOWNLOAD_DIRS.
    if (rest.empty() || rest.front() != '=') continue;
    std::string value = unquote(rest.substr(1));
    // $HOME has to be the whole name: $HOME/Downloads is expanded, but $HOMES/x is not and is then
    // dropped for lacking a leading slash.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      value = home + value.substr(5);
    } else if (value.rfind("${HOME}", 0) == 0 && (value.size() == 7 || value[7] == '/')) {
      value = home + value.substr(7);
    }
    // A relative value or one that names the home folder itself is not a
    // downloads folder of its own (the XDG convention for "disabled").
    if (value.empty() || value.front() != '/') continue;
    found = value;  // the last assignment wins, as in the shell
  }
  return found;
}

std::filesystem::path downloads_folder(const EnvLookup& env) {
  std::filesystem::path home = home_folder(env);
  std::filesystem::path config;
  if (auto c = env("XDG_CONFIG_HOME"); c && !c->empty() && c->front() == '/') {
    config = *c;
  } else if (!home.empty()) {
    config = home / ".config";
  }
  if (!config.empty()) {
    std::string text = read_text(config / "user-dirs.dirs");
    if (auto dir = parse_user_dirs_download(text, home.string())) {
      std::filesystem::path p(*dir);
      // XDG maps a disabled entry to the home folder; keep reports out of it.
      auto same_folder = [](std::filesystem::path a, std::filesystem::path b) {
        a = a.lexically_normal();
        b = b.lexically_normal();
        // A trailing slash survives normalizing as an empty file name, so /home/u/ is cut to
        // /home/u before comparing. The comparison is by text and does not resolve links.
        if (!a.has_filename()) a = a.parent_path();
        if (!b.has_filename()) b = b.parent_path();
        return a == b;
      };
      if (!same_folder(p, home)) return p;
    }
  }
  // Without a home folder the result is relative to the working folder.
  if (home.empty()) return "Downloads";
  return home / "Downloads";
}

std::string os_description_from(std::string_view os_release_text, std::string_view kernel_release,
                                std::string_view machine) {
  std::string name;
  std::size_t pos = 0;
  while (pos <= os_release_text.size()) {
    std::size_t end = os_release_text.find('\n', pos);
    if (end == std::string_view::npos) end = os_release_text.size();
    std::string_view line = trim(os_release_text.substr(pos, end - pos));
    pos = end + 1;
    constexpr std::string_view key = "PRETTY_NAME=";
    // No break, so the last PRETTY_NAME counts. With "Some Linux", kernel 6.1 and x86_64 the
    // result is: Some Linux (kernel 6.1) · x86_64.
    if (line.substr(0, key.size()) == key) name = unquote(line.substr(key.size()));
  }
  if (name.empty()) name = "Linux";
  std::string out = name;
  if (!kernel_release.empty()) {
    out += " (kernel ";
    out += kernel_release;
    out += ")";
  }
  out += " · ";
  out += machine.empty() ? std::string_view("?") : machine;
  return out;
}

std::string os_description() {
  std::string text = read_text("/etc/os-release");
  if (text.empty()) text = read_text("/usr/lib/os-release");
  struct utsname u {};
  // If uname fails, the kernel part is left out and the machine shows as a question mark.
  if (::uname(&u) != 0) return os_description_from(text, "", "");
  return os_description_from(text, u.release, u.machine);
}

std::string computer_name() {
  char buffer[256] = {};
  // The last byte is kept out of the call and stays zero, so a name that was cut short is still
  // terminated.
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return {};
  return buffer;
}

std::vector<std::string> user_names() {
  std::vector<std::string> out;
  if (auto n = passwd_field(1)) out.push_back(*n);
  if (auto g = passwd_field(2)) {
    // The field can hold more entries after the name, parted by commas: "Full Name,Room 4" gives
    // "Full Name". Without a comma, find returns npos and the whole field is taken.
    std::string full = g->substr(0, g->find(','));
    if (!full.empty()) out.push_back(full);
  }
  return out;
}

std::string processor_description(const EnvLookup& env) {
  if (auto p = env("PROCESSOR_IDENTIFIER"); p && !p->empty()) return *p;
  std::string text = read_text("/proc/cpuinfo", 1 << 22);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) != 0) continue;
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string_view v = trim(std::string_view(line).substr(colon + 1));
    // The first filled model name is enough, as the file repeats it for each logical processor.
    // Where no such line exists, the result is empty.
    if (!v.empty()) return std::string(v);
  }
  return {};
}

unsigned logical_processor_count() {
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (n > 0) return static_cast<unsigned>(n);
  return std::thread::hardware_concurrency();
}

std::uint64_t physical_memory_bytes() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 0;
  // Widened before multiplying, because the product can exceed a 32-bit long: 4194304 pages of
  // 4096 bytes are 17179869184 bytes. Zero means that the amount is unknown.
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

}  // namespace zavrin
