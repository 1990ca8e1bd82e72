// OpenSSL's digests as the reference the library's and the stand-ins' digests are checked
// against.
#ifndef TESTS_SUPPORT_OPENSSL_HEX_DIGEST_H_
#define TESTS_SUPPORT_OPENSSL_HEX_DIGEST_H_

#include <openssl/evp.h>

#include <string>

namespace testing_support {

// OpenSSL's digest of `data` as lower-case hexadecimal wide text.
inline std::wstring OpenSslHexDigest(const EVP_MD* md, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, md, nullptr);
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 15];
  }
  return text;
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_OPENSSL_HEX_DIGEST_H_
