/*
 * Checks Ed25519 signatures with OpenSSL and explains a refusal in words. An empty result is the
 * only success, so callers must treat any text as a failure. The file and text variants both end
 * in the byte-span version, which checks the key and the signature's size before it gives them to
 * OpenSSL.
 */
#include "updater/signature.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "platform/mapped_file.h"

namespace zavrin {

namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kSignatureSize = 64;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts the whole text or nothing: an odd length or one wrong digit gives no value. The pair
// "3f" becomes 3 * 16 + 15 = 63.
std::optional<std::vector<unsigned char>> decode_hex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<unsigned char> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int hi = hex_value(text[i]);
    int lo = hex_value(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<unsigned char>(hi * 16 + lo));
  }
  return out;
}

}  // namespace

std::string signature_url(const std::string& url) { return url + ".sig"; }

std::optional<std::string> signature_problem(std::string_view public_key, std::span<const unsigned char> message,
                                             std::string_view signature) {
  if (public_key.empty()) return std::string("this build has no key to check updates with");
  auto raw = decode_hex(public_key);
  // The key must therefore be exactly 64 hexadecimal digits, in either case.
  if (!raw || raw->size() != kKeySize) return std::string("this build's update key is not an Ed25519 key");
  if (signature.size() != kSignatureSize) return std::string("the signature is not 64 bytes");
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw->data(), raw->size()), &EVP_PKEY_free);
  if (!key) return std::string("this build's update key is not an Ed25519 key");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 does its own hashing, so the digest type must stay null; naming one makes the setup
  // fail.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return std::string("the signature check could not start");
  // OpenSSL offers Ed25519 only as a one-shot call, so the complete message has to be addressable
  // at once. This is why files are mapped instead of read in pieces.
  int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            message.data(), message.size());
  // A mismatch gives 0 and other errors may be negative, so only 1 counts as success.
  if (ok != 1) return std::string("the signature doesn’t match this build’s key");
  return std::nullopt;
}

std::optional<std::string> signature_problem(std::string_view public_key, std::string_view message,
                                             std::string_view signature) {
  return signature_problem(
      public_key, std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(message.data()), message.size()),
      signature);
}

std::optional<std::string> file_signature_problem(std::string_view public_key, const std::filesystem::path& file,
                                                  std::string_view signature) {
  auto mapped = MappedFile::open(file);
  if (!mapped.ok()) return mapped.error().message;
  return signature_problem(public_key, mapped->bytes(), signature);
}

}  // namespace zavrin
