/*
 * Feeds data to an OpenSSL digest context that doubles as the error state: a failed step frees it,
 * and later calls see null and do no work.
 */
#include "md5_digest.h"

namespace engines {

Md5Digest::Md5Digest() : context_(EVP_MD_CTX_new()) {
  if (context_ != nullptr && EVP_DigestInit_ex(context_.get(), EVP_md5(), nullptr) != 1) {
    context_.reset();
  }
}

void Md5Digest::Update(const void* data, size_t bytes) {
  if (context_ != nullptr && EVP_DigestUpdate(context_.get(), data, bytes) != 1) {
    context_.reset();
  }
}

std::string Md5Digest::HexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  const bool done = context_ != nullptr && EVP_DigestFinal_ex(context_.get(), digest, &size) == 1;
  // Freed on success too, which is why a second call gets empty text.
  context_.reset();
  if (!done) return {};
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 0x0F];
  }
  return text;
}

}  // namespace engines
