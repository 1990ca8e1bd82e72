#include "digest.h"

#include "nrx_base.h"

namespace standin {

namespace {

// The algorithm of a digest kind, or null. Fetched once: an init with EVP_md5() or
// EVP_sha1() looks the algorithm up in the default provider again at every digest, under
// a lock, which costs as much as digesting a small buffer. The fetched algorithms are
// never freed, as OpenSSL's own state is kept to the end of the process (crypto_start);
// its method store holds them, and a reloaded module fetches the same ones.
const EVP_MD* AlgorithmOf(int kind) {
  static EVP_MD* const kMd5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  static EVP_MD* const kSha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  switch (kind) {
    case NRX_DIGEST_MD5:
      return kMd5;
    case NRX_DIGEST_SHA1:
      return kSha1;
    default:
      return nullptr;
  }
}

// Writes two lower-case hexadecimal digits per byte into `out`, no terminator.
template <class Char>
void WriteHexDigits(const uint8_t* bytes, size_t length, Char* out) {
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < length; ++i) {
    *out++ = static_cast<Char>(kDigits[bytes[i] >> 4]);
    *out++ = static_cast<Char>(kDigits[bytes[i] & 0x0F]);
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

std::string Digester::HexDigest() {
  uint8_t digest[EVP_MAX_MD_SIZE];
  size_t length = 0;
  if (!Finish(digest, &length)) return {};
  std::string text(2 * length, '\0');
  WriteHexDigits(digest, length, &text[0]);
  return text;
}

void WriteHexText(const uint8_t* bytes, size_t length, wchar_t* out) {
  WriteHexDigits(bytes, length, out);
  out[2 * length] = L'\0';
}

}  // namespace standin
