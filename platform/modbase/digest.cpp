#include "digest.h"

#include <openssl/crypto.h>

#include "nrx_base.h"

namespace standin {

namespace {

// OpenSSL frees its global state in an exit handler of its own, which a host exiting with
// scans in flight would run while worker threads still digest. Initialised when the module
// is loaded, without that handler: the end of the process frees what it holds.
const bool kCryptoReady = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

// The algorithm of a digest kind, or null.
const EVP_MD* AlgorithmOf(int kind) {
  switch (kind) {
    case NRX_DIGEST_MD5:
      return EVP_md5();
    case NRX_DIGEST_SHA1:
      return EVP_sha1();
    default:
      return nullptr;
  }
}

}  // namespace

Digester::Digester(int kind) {
  const EVP_MD* algorithm = AlgorithmOf(kind);
  if (algorithm == nullptr) {
    return;
  }
  context_.reset(EVP_MD_CTX_new());
  if (context_ != nullptr && EVP_DigestInit_ex(context_.get(), algorithm, nullptr) != 1) {
    context_.reset();
  }
}

bool Digester::Update(const void* data, size_t bytes) {
  if (context_ != nullptr && EVP_DigestUpdate(context_.get(), data, bytes) != 1) {
    context_.reset();
  }
  return context_ != nullptr;
}

bool Digester::Finish(uint8_t* out, size_t* length) {
  unsigned int size = 0;
  const bool finished = context_ != nullptr && EVP_DigestFinal_ex(context_.get(), out, &size) == 1;
  context_.reset();
  *length = size;
  return finished;
}

void WriteHexText(const uint8_t* bytes, size_t length, wchar_t* out) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  for (size_t i = 0; i < length; ++i) {
    *out++ = kDigits[bytes[i] >> 4];
    *out++ = kDigits[bytes[i] & 0x0F];
  }
  *out = L'\0';
}

}  // namespace standin
