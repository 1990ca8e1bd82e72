// An MD5 digest computed piece by piece.
#ifndef PLATFORM_ENGINES_MD5_DIGEST_H_
#define PLATFORM_ENGINES_MD5_DIGEST_H_

#include <openssl/evp.h>

#include <cstddef>
#include <memory>
#include <string>

namespace engines {

// MD5 over OpenSSL's EVP interface. A failure of OpenSSL makes HexDigest answer empty text.
class Md5Digest {
 public:
  Md5Digest();
  void Update(const void* data, size_t bytes);
  // The digest as lower-case hexadecimal text; once only.
  std::string HexDigest();

 private:
  struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, ContextFree> context_;  // null once anything failed
};

}  // namespace engines

#endif  // PLATFORM_ENGINES_MD5_DIGEST_H_
