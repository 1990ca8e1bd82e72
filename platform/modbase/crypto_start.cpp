// OpenSSL's start for the digests of "module.base".
#include <openssl/crypto.h>

namespace standin {

namespace {

// OpenSSL frees its global state in an exit handler of its own, which a host exiting with
// scans in flight would run while worker threads still digest. Initialised when the module
// is loaded, without that handler: the end of the process frees what it holds.
const bool kCryptoReady = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

}  // namespace

}  // namespace standin
