/*
 * Fetches the installer into a folder emptied beforehand and gives out its path only once size,
 * SHA-512 and signature agree. The url is vetted before the disk is touched, then the short
 * signature is fetched, then the body runs through a sink that hashes each chunk and writes it to
 * a partial file, so the SHA-512 needs no second read. A guard object removes that partial file on
 * an early return, and the rename to the real name comes after the last check.
 */
#include "updater/download.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/files.h"
#include "updater/http.h"
#include "updater/record.h"
#include "updater/signature.h"

namespace zavrin {

namespace {
constexpr std::size_t kBufferSize = 1u << 20;
constexpr std::uint64_t kBodyLimit = 4294967296ull;

using DigestCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Null when OpenSSL can't allocate the context; callers test for that before they hash.
DigestCtx new_sha512() {
  DigestCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (ctx) EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr);
  return ctx;
}

// Finalising ends the digest, so this is called once per context, after the last byte went in.
std::string finish_sha512(EVP_MD_CTX* ctx) {
  std::array<unsigned char, 64> digest{};
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx, digest.data(), &len);
  return encode_base64(digest);
}

// Plain ASCII ranges, independent of the locale: a byte of a multi-byte UTF-8 character is
// refused.
bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}
}  // namespace

std::vector<unsigned char> new_download_buffer() { return std::vector<unsigned char>(kBufferSize, 0); }

std::string encode_base64(const std::array<unsigned char, 64>& digest) {
  // 64 bytes are 21 groups of three (84 characters) plus one byte (4 more, two of them "="), so
  // 88; the 89th place takes the NUL that EVP_EncodeBlock appends and leaves out of n.
  std::array<unsigned char, 89> out{};
  int n = EVP_EncodeBlock(out.data(), digest.data(), static_cast<int>(digest.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
}

std::optional<std::string> sha512_hex_from_base64(const std::string& base64) {
  if (base64.size() != 88) return std::nullopt;
  // 88 characters decode as 22 groups of 3 bytes, so the buffer needs 66 places although only the
  // first 64 are the digest.
  std::array<unsigned char, 66> raw{};
  int n = EVP_DecodeBlock(raw.data(), reinterpret_cast<const unsigned char*>(base64.data()), 88);
  // 64 bytes take 86 characters and "==": the decoder counts the padding as two more.
  if (n != 66 || base64.compare(86, 2, "==") != 0) return std::nullopt;
  static const char* digits = "0123456789abcdef";
  std::string hex;
  hex.reserve(128);
  for (int i = 0; i < 64; ++i) {
    // High half first: the byte 0x3f becomes "3", then "f".
    hex.push_back(digits[raw[i] >> 4]);
    hex.push_back(digits[raw[i] & 15]);
  }
  return hex;
}

// Folders in the url are allowed, but only relative ones: "win/setup-1.2.exe" passes, while
// "/setup.exe", "a/../b.exe" and "win/" (no name after the slash) are refused.
std::optional<std::string> odd_file_name(const std::string& url) {
  auto odd = [&] { return fmt::format("odd file name {}", url); };
  if (url.find("..") != std::string::npos) return odd();
  if (!url.empty() && (url.front() == '/' || url.find("://") != std::string::npos ||
                       url.find('\\') != std::string::npos))
    return odd();
  // The saved file's name comes from the feed: only plain names are taken.
  std::string name = url.substr(url.find_last_of('/') == std::string::npos ? 0 : url.find_last_of('/') + 1);
  // With a leading "." refused, a final name can't equal a partial one, which starts with a dot.
  if (name.empty() || name.front() == '.' || name.front() == '-') return odd();
  for (char c : name) {
    if (!is_name_char(c)) return odd();
  }
  return std::nullopt;
}

Result<std::string> file_sha512_base64(const std::filesystem::path& path) {
  const File f = TRY(File::open_read(path));
  auto ctx = new_sha512();
  if (!ctx) return err("the digest could not start");
  auto buffer = new_download_buffer();
  std::uint64_t offset = 0;
  // Short reads are fine, since the offset moves by what was read; 0 bytes mark the end, and an
  // empty file gives the digest of no data.
  for (;;) {
    const std::size_t n = TRY(f.read_at(offset, buffer.data(), buffer.size()));
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.data(), n);
    offset += n;
  }
  return finish_sha512(ctx.get());
}

Result<std::filesystem::path> download_update(const std::string& feed_base, const std::string& url,
                                              const std::string& sha512, std::uint64_t size) {
  return download_update_into(updates_folder(), feed_base, url, sha512, size, update_public_key());
}

Result<std::filesystem::path> download_update_into(const std::filesystem::path& updates_dir,
                                                   const std::string& feed_base, const std::string& url,
                                                   const std::string& sha512, std::uint64_t size,
                                                   const std::string& public_key) {
  // Has to come first: the name is joined to updates_dir below, and a refused url leaves the
  // folder's contents as they were.
  if (auto odd = odd_file_name(url)) return err(*odd);

  std::error_code ec;
  // Earlier installers go here, so a path returned by a previous call must not be used any more.
  std::filesystem::remove_all(updates_dir, ec);
  TRY(create_dirs(updates_dir));

  std::string name = url.substr(url.find_last_of('/') == std::string::npos ? 0 : url.find_last_of('/') + 1);
  std::filesystem::path target = updates_dir / name;
  // The bytes land under a temporary name; only a verified file takes the real one.
  std::filesystem::path partial = updates_dir / ("." + name + ".part");

  // The detached signature first: without one there is nothing to fetch.
  std::string signature;
  {
    auto answer = http_agent(30).get(feed_base + signature_url(url), text_body_sink(signature, 1024));
    if (!answer.ok()) return err("the installer's signature: " + answer.error().message);
    if (answer->status != 200) return err(fmt::format("the installer's signature answered {}", answer->status));
  }

  auto ctx = new_sha512();
  if (!ctx) return err("the digest could not start");
  std::optional<File> file;
  // The guard below holds references to partial, keep_partial and file, so all three must be
  // declared before it and outlive it.
  bool keep_partial = false;
  // Whatever ends the download early, no partial file stays behind.
  struct RemovePartial {
    const std::filesystem::path& path;
    const bool& keep;
    std::optional<File>& file;
    ~RemovePartial() {
      if (keep) return;
      // The handle is let go first, as some systems won't delete a file that is still open.
      file.reset();
      // One that stays is at least told of (none made is no failure).
      if (auto removed = remove_file(path); !removed && removed.error().code != ENOENT)
        log_update("couldn\u2019t remove " + path.string() + ": " + removed.error().message);
    }
  } remove_partial{partial, keep_partial, file};

  auto larger = [&] { return fmt::format("larger than the {} bytes the feed says", size); };
  std::uint64_t count = 0;
  // Returning a text stops the transfer, nullopt lets it go on. The file is made at the first
  // chunk of a 200 answer, so an error page creates none.
  BodySink sink = [&](std::uint16_t status, std::string_view chunk) -> std::optional<std::string> {
    if (status != 200) return std::nullopt;  // the status is reported after the transfer
    if (!file) {
      auto f = File::create_new(partial, 0700);
      if (!f.ok()) return f.error().message;
      file = std::move(*f);
    }
    // A body longer than the feed's size stops at the first byte too many.
    if (size != 0 && count + chunk.size() > size) return larger();
    // This bound also holds when the feed gave no size (0); exactly 4294967296 bytes still pass.
    if (count + chunk.size() > kBodyLimit) return std::string("the download is larger than 4 GiB");
    EVP_DigestUpdate(ctx.get(), chunk.data(), chunk.size());
    if (auto w = file->write_all(chunk.data(), chunk.size()); !w.ok()) {
      return w.error().code == 0 ? std::string("failed to write whole buffer") : w.error().message;
    }
    count += chunk.size();
    return std::nullopt;
  };

  HttpAgent agent = http_agent(3600);
  // The size is passed on as the transfer's limit too, so a longer announced body can be refused
  // before it arrives; 0 sets no limit.
  auto response = agent.get(feed_base + url, sink, size);
  if (!response.ok()) return err(response.error().too_large ? larger() : response.error().message);
  if (response->status != 200) return err(fmt::format("the download answered {}", response->status));
  // An empty body never calls the sink, so the file is made here and the checks below judge it as
  // zero bytes.
  if (!file) file = TRY(File::create_new(partial, 0700));
  // Flushed before the rename, so that the real name doesn't come to stand for data the disk never
  // got.
  TRY(file->sync());
  TRY(file->close());
  file.reset();
  std::string digest = finish_sha512(ctx.get());

  // The sink catches only bodies that are too long; this catches short ones, such as 900 bytes
  // where the feed says 1000.
  if (size != 0 && size != count) return err(fmt::format("{} bytes, the feed says {}", count, size));
  if (digest != sha512) return err("sha512 doesn’t match the feed");
  if (auto bad = file_signature_problem(public_key, partial, signature))
    return err("the installer's signature doesn’t verify: " + *bad);
  TRY(rename_replace(partial, target));
  // Set only after the rename succeeded: had it failed, the guard would still remove the partial
  // file.
  keep_partial = true;
  if (auto synced = sync_dir(updates_dir); !synced)
    log_update("couldn\u2019t flush the updates folder: " + synced.error().message);
  log_update(fmt::format("downloaded {} bytes, sha512 and signature match", count));
  return target;
}

}  // namespace zavrin
