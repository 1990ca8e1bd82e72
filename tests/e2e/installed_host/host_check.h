// The installed C++ hosts' one check: a failed one is told on stderr and counted.
#ifndef TESTS_E2E_INSTALLED_HOST_HOST_CHECK_H_
#define TESTS_E2E_INSTALLED_HOST_HOST_CHECK_H_

#include <cstdio>

inline int failures = 0;

inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "installed host: %s\n", what);
    ++failures;
  }
}

#endif  // TESTS_E2E_INSTALLED_HOST_HOST_CHECK_H_
