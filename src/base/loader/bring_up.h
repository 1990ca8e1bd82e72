// Reference-counted bring-up and tear-down of the base library.
#ifndef BASE_LOADER_BRING_UP_H_
#define BASE_LOADER_BRING_UP_H_

#include <string>

// Brings the base library up on first use and counts one user: 1 when it is up, 0 when
// the bring-up failed (nothing is counted then, and the next call tries again). The SDK
// root is this library's own absolute directory; NRX_SDKROOTPATH is set to it, followed
// by '/', before anything is loaded, replacing any value the host set. Safe for
// concurrent use.
int InitBase() noexcept;
// Counts one user down; the last one destroys every singleton, stops the runtime and
// closes every library this library opened. Always 1; does nothing while down.
// REQUIRES: called once for each InitBase that answered 1, and no other thread uses the
// library's singletons while the last one runs.
int UninitBase();
// Always 1.
int IsNrxBaseReady();
// True while the base library is being brought up or is up, until the tear-down of its last
// user begins; the base libraries and modules are opened only then.
bool IsBaseOpen() noexcept;

// The SDK root as the base library reports it for this library, ending in '/'; empty
// when the base library or its answer is missing.
std::wstring QuerySdkRootPath();

// An address inside this library, set by the first successful bring-up; null before.
const void* ModuleMarker();

// The library's build version text.
const char* GetBuildVersionString();

#endif  // BASE_LOADER_BRING_UP_H_
