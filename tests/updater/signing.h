/*
 * Generates a new Ed25519 key pair in memory for each object, gives out its public half as
 * hexadecimal and signs messages with the private half. Both methods read the one key that the
 * constructor made and the object owns.
 */
#pragma once
// An Ed25519 key made for one test: its public half as the program carries it
// (hexadecimal) and detached signatures as the packaging writes them (64 bytes).
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

namespace zavrin::test {

class SigningKey {
 public:
  SigningKey() : key_(make(), &EVP_PKEY_free) {}

  std::string public_hex() const {
    unsigned char raw[32];
    std::size_t n = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_.get(), raw, &n);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < n; ++i) {
      // The high half of the byte comes first, so 0xa3 becomes "a3" and the 32 bytes become 64
      // digits.
      hex.push_back(digits[raw[i] >> 4]);
      hex.push_back(digits[raw[i] & 15]);
    }
    return hex;
  }

  std::string sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument is null because Ed25519 does its own hashing; OpenSSL signs with it only
    // in one call over the whole message.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
    std::string sig(64, '\0');
    std::size_t n = sig.size();
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    sig.resize(n);
    return sig;
  }

 private:
  static EVP_PKEY* make() {
    EVP_PKEY* k = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    EVP_PKEY_keygen_init(ctx.get());
    EVP_PKEY_keygen(ctx.get(), &k);
    return k;
  }
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

}  // namespace zavrin::test
