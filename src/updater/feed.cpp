/*
 * Reads the update feed, compares its version with the running one and, if it is newer, fetches
 * the installer and offers it. check_for_update drives this on one thread: it claims the Checking
 * state, gets the feed and its signature, and only when the signature holds parses the text, picks
 * a file and downloads it. The updater's state sits in a slot shared under updater_mutex, which is
 * held for short reads and changes and not across the requests. The parser is a line reader that
 * skips keys it doesn't know.
 */
#include "updater/feed.h"

#include <fmt/format.h>

#include <charconv>

#include "util/build_settings.h"
#include "updater/download.h"
#include "updater/http.h"
#include "updater/record.h"
#include "updater/signature.h"
#include "tags/util/text.h"
#include "release/release.h"

namespace zavrin {

namespace {

// The value of a "key: value" pair: trimmed, then stripped of every ' and then
// every " at both ends. Nothing else is unescaped.
std::string feed_value(std::string_view raw) {
  std::string_view v = trim_white_space_view(raw);
  auto strip = [&](char q) {
    while (!v.empty() && v.front() == q) v.remove_prefix(1);
    while (!v.empty() && v.back() == q) v.remove_suffix(1);
  };
  // The order matters: '"x"' loses both kinds and gives x, but "'x'" loses only the outer double
  // quotes and keeps the single ones.
  strip('\'');
  strip('"');
  return std::string(v);
}

// "+"? digits, at most 2^64-1; anything else is 0.
std::uint64_t feed_size(std::string_view raw) {
  // 0 stands for "no size given", and the download then skips its size comparison. "+12" gives 12;
  // "-1", "12 kB" and 18446744073709551616 (one past the range) give 0.
  std::string_view v = trim_white_space_view(raw);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return 0;
  for (char c : v) {
    if (c < '0' || c > '9') return 0;
  }
  std::uint64_t n = 0;
  // The digits were checked above, so what can still fail here is a number too large for 64 bits.
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || ptr != v.data() + v.size()) return 0;
  return n;
}

std::vector<std::string_view> feed_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // A final newline adds no empty line: "a\r\nb\n" gives "a" and "b". The views point into text,
  // which must outlive them.
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = nl + 1;
  }
  return lines;
}

}  // namespace

// None when a top-level line has no colon or no version is found; problems inside the files list
// are skipped instead. A repeated key overwrites the earlier value.
std::optional<UpdateFeed> parse_update_feed(std::string_view text) {
  UpdateFeed feed;
  bool in_files = false;
  std::optional<FeedFile> open;
  // A file entry is collected in open and joins the list only when something ends it: the next "-
  // ", a top-level line or the end of the text.
  auto close_open = [&] {
    if (open) feed.files.push_back(std::move(*open));
    open.reset();
  };

  for (std::string_view line : feed_lines(text)) {
    std::string_view trimmed = trim_white_space_view(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;

    // Indentation is the only sign of nesting: a line that doesn't start with a space is a
    // top-level key and ends the files list, unless it is "files" itself.
    if (line.front() != ' ') {
      close_open();
      std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) return std::nullopt;
      std::string_view key = trim_white_space_view(line.substr(0, colon));
      std::string value = feed_value(line.substr(colon + 1));
      if (key == "version") {
        feed.version = std::move(value);
        in_files = false;
      } else if (key == "path") {
        feed.path = std::move(value);
        in_files = false;
      } else if (key == "sha512") {
        feed.sha512 = std::move(value);
        in_files = false;
      } else if (key == "files") {
        in_files = true;
      } else {
        in_files = false;
      }
      continue;
    }

    if (!in_files) continue;
    std::string_view rest = trimmed;  // leading white space gone
    // "  - url: a.exe" starts a new entry and, with the dash cut off, is read as a key line like
    // the ones that follow it.
    if (rest.substr(0, 2) == "- ") {
      close_open();
      open = FeedFile{};
      rest.remove_prefix(2);
    }
    std::size_t colon = rest.find(':');
    // Keys before the first "- " have no entry to go to and are dropped.
    if (colon == std::string_view::npos || !open) continue;
    std::string_view key = trim_white_space_view(rest.substr(0, colon));
    // Only the first colon splits, so a value may hold colons of its own.
    std::string_view raw = rest.substr(colon + 1);
    if (key == "url") {
      open->url = feed_value(raw);
    } else if (key == "sha512") {
      open->sha512 = feed_value(raw);
    } else if (key == "size") {
      open->size = feed_size(raw);
    }
  }
  close_open();
  if (feed.version.empty()) return std::nullopt;
  return feed;
}

std::optional<Version> parse_version(std::string_view text) {
  std::string_view v = trim_white_space_view(text);
  while (!v.empty() && v.front() == 'v') v.remove_prefix(1);
  // Versions with a pre-release or build part, such as "1.2.0-beta", are refused rather than
  // ordered.
  if (v.find_first_of("-+") != std::string_view::npos) return std::nullopt;
  // Missing parts stay 0, so "v1.2" equals 1.2.0.
  Version out{0, 0, 0};
  std::size_t part = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = v.find('.', start);
    std::string_view piece = v.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part >= 3 || piece.empty()) return std::nullopt;
    for (char c : piece) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), out[part]);
    if (ec != std::errc() || ptr != piece.data() + piece.size()) return std::nullopt;
    ++part;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

bool feed_is_newer(std::string_view feed_version, std::string_view own_version) {
  auto feed = parse_version(feed_version);
  auto own = parse_version(own_version);
  // Arrays compare part by part from the left as numbers, so 1.10.0 is newer than 1.9.9. If either
  // text doesn't parse, the answer is no.
  return feed && own && *feed > *own;
}

std::optional<InstallerChoice> choose_installer(const UpdateFeed& feed, std::string_view suffix) {
  auto ends_with_suffix = [&](const std::string& name) {
    // Only the name is lowered, so the suffix must be given in lower case. The url itself is
    // handed on in its own spelling, as the server may tell cases apart.
    std::string lower = unicode_lower(name);
    return lower.size() >= suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  for (const FeedFile& f : feed.files) {
    if (ends_with_suffix(f.url)) return InstallerChoice{f.url, f.sha512, f.size};
  }
  // The size 0 means unknown here; the digest and signature are still checked by the download.
  if (ends_with_suffix(feed.path)) return InstallerChoice{feed.path, feed.sha512, 0};
  return std::nullopt;
}

void check_for_update() {
  std::string base;
  {
    std::lock_guard lock(updater_mutex());
    auto& u = updater_slot();
    if (!u || !u->feed_base) return;
    // Copied, so that the requests below can use it without holding the lock.
    base = *u->feed_base;
  }
  {
    // Moving to Checking is one test-and-set: a check that finds another one
    // running (Checking or Downloading) leaves it alone.
    std::lock_guard lock(updater_mutex());
    auto& u = updater_slot();
    if (!u) return;
    if (std::holds_alternative<UpdateChecking>(u->state) || std::holds_alternative<UpdateDownloading>(u->state)) return;
    // From here on, a way out must end the Checking state, as the returns below do through
    // fail_update_check, reset_update_idle or a direct change; left standing, it would turn away
    // later checks. A state that is neither idle, checking nor downloading stays as it is while
    // this check runs.
    if (std::holds_alternative<UpdateIdle>(u->state)) u->state = UpdateChecking{};
  }

  const std::string own_version = build::version;
  std::string body;
  {
    HttpAgent agent = http_agent(30);
    auto response = agent.get(base + "latest.yml", text_body_sink(body, 10u << 20));
    if (!response.ok()) {
      // A body that is too long or breaks off fails the check without a note.
      if (!response.error().from_sink && !response.error().after_head) log_update("the feed: " + response.error().message);
      fail_update_check();
      return;
    }
    if (response->status != 200) {
      log_update(fmt::format("the feed answered {}", response->status));
      fail_update_check();
      return;
    }
    if (!is_valid_utf8(body)) {
      fail_update_check();
      return;
    }
    // Nothing of a feed is believed before its signature is checked.
    std::string signature;
    auto signed_by = agent.get(base + signature_url("latest.yml"), text_body_sink(signature, 1024));
    std::optional<std::string> bad;
    if (!signed_by.ok()) {
      bad = signed_by.error().message;
    } else if (signed_by->status != 200) {
      bad = fmt::format("its signature answered {}", signed_by->status);
    } else {
      // The signature covers the body exactly as received, so nothing may change it before this
      // call.
      bad = signature_problem(update_public_key(), body, signature);
    }
    if (bad) {
      log_update("the feed's signature doesn’t verify: " + *bad);
      fail_update_check();
      return;
    }
  }

  auto feed = parse_update_feed(body);
  if (!feed) {
    fail_update_check();
    return;
  }

  // A feed version that doesn't parse also lands here and counts as not newer.
  if (!feed_is_newer(feed->version, own_version)) {
    log_update(fmt::format("up to date ({} on the feed)", feed->version));
    bool asked = false;
    {
      std::lock_guard lock(updater_mutex());
      auto& u = updater_slot();
      if (!u) return;
      u->state = UpdateIdle{};
      // Read and cleared under the same lock, so one request by the user is answered once; the
      // notice itself goes out after the lock is released.
      asked = u->user_asked;
      u->user_asked = false;
    }
    if (asked) {
      push_update_notice(UpdateNotice::info("You’re up to date.",
                                            fmt::format("Zavrin {} is the newest version.", own_version)));
    }
    return;
  }

  auto choice = choose_installer(*feed, installer_suffix);
  if (!choice) {
    log_update("no file for this system on the feed");
    fail_update_check();
    return;
  }

  log_update(fmt::format("{} available: {}", feed->version, choice->url));
  // Remembered for the failure branch below: without it, a user who saw this notice but hadn't
  // asked would never learn that the download failed.
  bool told_downloading = set_update_downloading(feed->version).value_or(false);
  if (told_downloading) {
    push_update_notice(UpdateNotice::info(fmt::format("Zavrin {} is available.", feed->version),
                                          "It’s downloading now. Zavrin asks to restart when it’s ready."));
  }

  // Blocks until the installer is on disk and checked, or the download has failed.
  auto installer = download_update(base, choice->url, choice->sha512, choice->size);
  if (!installer.ok()) {
    log_update("not installed: " + installer.error());
    bool asked = reset_update_idle().value_or(false);
    // A user who was told "It’s downloading now" hears about the failure too.
    if (asked || told_downloading) push_update_notice(cant_check_notice());
    return;
  }
  log_update(fmt::format("{} ready ({})", feed->version, installer->string()));
  // The state must be ready before the offer, which comes last.
  set_update_ready(*installer, feed->version, choice->sha512);
  offer_install();
}

}  // namespace zavrin
