#pragma once
// Fetching the installer that the feed names, checked by size, SHA-512 and its
// Ed25519 signature.
#include <array>
#include <cstdint>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace zavrin {

// Downloads feed_base + url into a freshly emptied Updates folder and returns
// the installer's path once its size (when the feed gave one), its Base64
// SHA-512 and its signature (feed_base + url + ".sig", by `public_key`) match;
// otherwise an error text for the "not installed: " note. A body longer than the
// feed's size is cut off at once, and no partial file outlives a failure.
Result<std::filesystem::path> download_update(const std::string& feed_base, const std::string& url,
                                              const std::string& sha512, std::uint64_t size);
Result<std::filesystem::path> download_update_into(const std::filesystem::path& updates_dir,
                                                   const std::string& feed_base, const std::string& url,
                                                   const std::string& sha512, std::uint64_t size,
                                                   const std::string& public_key);

// The 1 MiB zero-filled copy buffer.
std::vector<unsigned char> new_download_buffer();
// Base64 (standard alphabet, "=" padding) of a SHA-512 digest: 88 characters.
std::string encode_base64(const std::array<unsigned char, 64>& digest);
// The same digest in lower-case hexadecimal (128 digits); none for anything but
// the Base64 of 64 bytes.
std::optional<std::string> sha512_hex_from_base64(const std::string& base64);
// Base64 SHA-512 of a whole file, read in 1 MiB pieces.
Result<std::string> file_sha512_base64(const std::filesystem::path& path);

// Empty when the url names a file we are willing to fetch; else the refusal.
std::optional<std::string> odd_file_name(const std::string& url);

}  // namespace zavrin
