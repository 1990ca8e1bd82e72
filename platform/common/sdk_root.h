// The SDK root R that the stand-ins answer paths under.
#ifndef PLATFORM_COMMON_SDK_ROOT_H_
#define PLATFORM_COMMON_SDK_ROOT_H_

#include <string>

namespace standin {

// NRX_SDKROOTPATH as it is now: the library sets it, absolute and ending in '/', before it
// loads anything. Empty when the variable is unset or not an absolute path.
std::string SdkRoot();

// SdkRoot as wide text; empty as well when the value is not valid UTF-8.
std::wstring WideSdkRoot();

}  // namespace standin

#endif  // PLATFORM_COMMON_SDK_ROOT_H_
