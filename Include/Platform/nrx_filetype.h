// Entry points of the file-type module "module.filetype": the names the library looks up
// and the function types both the library and the module are built against. Each entry
// answers the module's file-type id, or -1 when no type could be determined; `out` points
// to an 8-byte value that the caller sets to 0 before the call and never reads.
#ifndef NRX_FILETYPE_H_
#define NRX_FILETYPE_H_

#include <cstdint>

#include "jz_stream.h"

// The file-type module's id.
#define NRX_MODULE_FILETYPE L"module.filetype"

extern "C" {

// The type of the file behind `stream`, read only through the stream; `module_dir` is the
// directory of the module's own file (narrow text, no trailing '/').
typedef int (*NrxGetTypeExFn)(const char* module_dir, ITStream* stream, uint64_t* out);
// The type of the file at `path`.
typedef int (*NrxGetTypeExWFn)(const char* module_dir, const wchar_t* path, uint64_t* out);
typedef int (*NrxGetTypeWFn)(const wchar_t* path, uint64_t* out);
// The type of the `length` bytes at `buffer`.
typedef int (*NrxGetTypeBufferExFn)(const char* module_dir, const void* buffer, unsigned length,
                                    uint64_t* out);
typedef int (*NrxGetTypeBufferFn)(const void* buffer, unsigned length, uint64_t* out);

}  // extern "C"

// The exported names of the entries above.
inline constexpr char kNrxGetTypeEx[] = "GetTypeEx";
inline constexpr char kNrxGetTypeExW[] = "GetTypeExW";
inline constexpr char kNrxGetTypeW[] = "GetTypeW";
inline constexpr char kNrxGetTypeBufferEx[] = "GetTypeBufferEx";
inline constexpr char kNrxGetTypeBuffer[] = "GetTypeBuffer";

#endif  // NRX_FILETYPE_H_
