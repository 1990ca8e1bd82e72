#ifndef JZSDK_BASE_SYSTEM_STATIC_TLS_H_
#define JZSDK_BASE_SYSTEM_STATIC_TLS_H_

// Marks a thread_local flag of the library to live in the static TLS block. The library is
// loaded with dlopen, so its thread_local variables would otherwise get dynamic TLS, reached
// through __tls_get_addr and allocated per thread on first use; the few one-byte flags fit
// in the loader's surplus static TLS instead, cost a plain load, and leave no dynamic TLS
// block behind for leak checkers to walk at exit (LeakSanitizer's walk of a dlopen'ed
// library's dynamic TLS can crash it).
#define JZSDK_STATIC_TLS __attribute__((tls_model("initial-exec")))

#endif  // JZSDK_BASE_SYSTEM_STATIC_TLS_H_
