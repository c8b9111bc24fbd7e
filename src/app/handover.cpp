/*
 * Turns a second start's arguments into one newline-separated text and, in the running copy, back
 * into an OpenPaths event. absolute_args and join_handover_args form the message;
 * receive_handover_text splits it, keeps the names that exist and sends them through the
 * registered sender. One mutex guards that sender, and whatever arrives before registration is
 * dropped.
 */
#include "app/handover.h"

#include <unicode/unistr.h>

#include <mutex>
#include <system_error>

#include "ui/events.h"

namespace zavrin {
namespace {

struct Receiver {
  std::mutex lock;
  std::optional<EventSender> sender;
};

Receiver& receiver() {
  static Receiver r;
  return r;
}

}  // namespace

std::string join_handover_args(const std::vector<std::string>& args) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += '\n';
    out += args[i];
  }
  return out;
}

std::vector<std::string> split_handover_text(const std::string& text) {
  std::string clean;
  // The trip through UTF-16 replaces malformed bytes, so every segment cut below is valid UTF-8.
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size()))).toUTF8String(clean);
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = clean.find('\n', start);
    // The rest after the last newline is always a segment: "a\n" gives "a" and "".
    if (nl == std::string::npos) {
      out.push_back(clean.substr(start));
      return out;
    }
    out.push_back(clean.substr(start, nl - start));
    start = nl + 1;
  }
}

std::vector<std::string> absolute_args(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (const auto& a : args) {
    std::filesystem::path p(a);
    // An empty argument stays empty; joined to cwd it would name the working folder itself.
    if (a.empty() || p.is_absolute()) {
      out.push_back(a);
    } else {
      // With cwd /music/new, "../a.wav" becomes /music/a.wav.
      out.push_back((cwd / p).lexically_normal().string());
    }
  }
  return out;
}

std::optional<std::filesystem::path> first_existing_path(const std::vector<std::string>& args, std::size_t* next) {
  while (*next < args.size()) {
    // Advancing before the checks means a skipped name is not tried again and the loop ends.
    const std::string& a = args[(*next)++];
    if (a.empty()) continue;
    std::error_code ec;
    std::filesystem::path p(a);
    (void)std::filesystem::status(p, ec);  // follows links
    if (!ec && std::filesystem::exists(p, ec) && !ec) return p;
  }
  return std::nullopt;
}

void register_handover_receiver(EventSender sender) {
  std::lock_guard<std::mutex> g(receiver().lock);
  receiver().sender = std::move(sender);
}

void receive_handover(std::vector<std::string> args) {
  std::lock_guard<std::mutex> g(receiver().lock);
  if (!receiver().sender) return;  // not registered yet: dropped
  std::vector<std::filesystem::path> paths;
  std::size_t next = 0;
  while (auto p = first_existing_path(args, &next)) paths.push_back(std::move(*p));
  (void)receiver().sender->send(UserEvent::OpenPaths{std::move(paths)});
}

void receive_handover_text(const std::string& text) { receive_handover(split_handover_text(text)); }

}  // namespace zavrin
