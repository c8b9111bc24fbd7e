#pragma once
// Ed25519 signatures on the update feed and its installer. The digest in the feed
// only shows that a download arrived whole; the signature shows that the maker's
// key made it, so a feed host serving another program is refused.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zavrin {

// The address of a file's detached signature: the file's address with ".sig".
std::string signature_url(const std::string& url);

// Empty when `signature` (64 raw bytes) is an Ed25519 signature of `message` by
// `public_key` (its 32 raw bytes in hexadecimal); otherwise why it is not.
std::optional<std::string> signature_problem(std::string_view public_key, std::span<const unsigned char> message,
                                             std::string_view signature);
std::optional<std::string> signature_problem(std::string_view public_key, std::string_view message,
                                             std::string_view signature);
// The same for a whole file, read through a read-only mapping.
std::optional<std::string> file_signature_problem(std::string_view public_key, const std::filesystem::path& file,
                                                  std::string_view signature);

}  // namespace zavrin
