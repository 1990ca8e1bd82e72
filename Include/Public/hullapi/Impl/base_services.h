// The base library services the hullapi headers use, declared here so that the headers
// need nothing outside Include/; the base runtime defines them (src/base).
#ifndef HULLAPI_IMPL_BASE_SERVICES_H_
#define HULLAPI_IMPL_BASE_SERVICES_H_

#include <cstdint>

namespace hullapi_base {

// Converts `source_length` wide characters into `destination` (capacity in bytes,
// terminator included) in a code page, through the process's base library utils object.
// Answers the bytes written without the terminator, or -1 when the utils object cannot be
// had or the conversion failed. Safe for concurrent use.
int WideToMultiByte(int code_page, const wchar_t* source, int source_length, char* destination,
                    int destination_capacity);

// The reverse: bytes to wide characters (capacity in wide characters, terminator
// included). Answers the characters written, or -1 as WideToMultiByte.
int MultiByteToWide(int code_page, const char* source, int source_length, wchar_t* destination,
                    int destination_capacity);

// Asks the base library's utils object to block the calling thread for `milliseconds`.
// True when it slept; false when the object cannot be had or does not sleep.
bool Sleep(uint64_t milliseconds);

}  // namespace hullapi_base

#endif  // HULLAPI_IMPL_BASE_SERVICES_H_
