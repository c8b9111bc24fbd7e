/*
 * Computes one SHA-256 over a list of file ranges with OpenSSL, reusing a single block buffer.
 * Range boundaries leave no trace in the digest: 0-9 followed by 10-19 hashes the same as 0-19.
 */
#include "tags/save/hash.h"

#include <openssl/evp.h>

#include <memory>

#include "tags/save/pieces.h"
#include "tags/util/io.h"
#include "tags/util/text.h"

namespace zavrin {

Result<AudioDigest, IoError> hash_audio_ranges(const File& file, std::uint64_t file_size,
                                               const std::vector<ByteRange>& ranges) {
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    return err(read_error("the audio digest could not be started"));
  AudioDigest digest;
  std::vector<std::uint8_t> buf(copy_block);
  for (const auto& r : ranges) {
    std::uint64_t done = 0;
    // A block may come back shorter than asked for, so the loop advances by what was really read.
    while (done < r.length) {
      auto at = add_u64(r.offset, done);
      if (!at) return err(read_error("short read"));
      std::uint64_t want = r.length - done < copy_block ? r.length - done : copy_block;
      const std::size_t n = TRY(read_block(file, file_size, *at, static_cast<std::size_t>(want), buf.data()));
      // Without this stop, a range reaching past the file's end would loop forever.
      if (n == 0) return err(read_error("short read"));
      EVP_DigestUpdate(ctx.get(), buf.data(), n);
      done += n;
      digest.bytes += n;
    }
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1)
    return err(read_error("the audio digest could not be finished"));
  // SHA-256 sets `len` to 32, which gives 64 hexadecimal characters.
  digest.sha256 = hex_lower(std::span<const std::uint8_t>(md, len));
  return digest;
}

}  // namespace zavrin
