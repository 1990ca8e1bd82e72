// MD5 and SHA1 digests over OpenSSL's EVP interface, and digest bytes as text, shared by
// the digest objects of "module.base" and the content matcher of "module.jzscanengbase".
#ifndef PLATFORM_COMMON_DIGEST_H_
#define PLATFORM_COMMON_DIGEST_H_

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace standin {

// One digest being computed: made for a kind, fed with Update, ended with Finish or
// HexDigest. A kind other than NRX_DIGEST_MD5 and NRX_DIGEST_SHA1, or a failure of OpenSSL,
// makes every call answer false (HexDigest empty text). Each object belongs to one thread.
class Digester {
 public:
  explicit Digester(int kind);

  bool Update(const void* data, size_t bytes);
  // Ends the digest: its bytes into `out` (EVP_MAX_MD_SIZE bytes) and their count into
  // `*length`. Once only.
  bool Finish(uint8_t* out, size_t* length);
  // Ends the digest and answers it as lower-case hexadecimal text. Once only.
  std::string HexDigest();

 private:
  struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, ContextFree> context_;  // null once anything failed
};

// Writes `length` bytes as lower-case hexadecimal wide text and a terminator into `out`,
// which holds 2 * length + 1 characters.
void WriteHexText(const uint8_t* bytes, size_t length, wchar_t* out);

}  // namespace standin

#endif  // PLATFORM_COMMON_DIGEST_H_
