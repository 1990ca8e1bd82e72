// A test-only "module.filetype" that exports the entries chosen when it is built
// (PROBE_GET_TYPE_EX, PROBE_GET_TYPE_EX_W, PROBE_GET_TYPE_W, PROBE_GET_TYPE_BUFFER_EX,
// PROBE_GET_TYPE_BUFFER) and records each call with its arguments. Each entry answers an id
// of its own, so a test sees which one the library chose.
#include <mutex>
#include <string>

#include "get_file_info_probe_ids.h"
#include "nrx_filetype.h"
#include "standin_hooks.h"

namespace {

std::mutex calls_mutex;
std::string calls;

// Test paths are ASCII. Unused by probes without a wide-path entry.
[[maybe_unused]] std::string Narrow(const wchar_t* text) {
  std::string narrow;
  for (; text != nullptr && *text != L'\0'; ++text) narrow += static_cast<char>(*text);
  return narrow;
}

void Record(const std::string& entry, const std::string& arguments, const uint64_t* out) {
  std::lock_guard<std::mutex> lock(calls_mutex);
  calls += entry + " " + arguments + (out != nullptr && *out == 0 ? " out=0" : " out=?") + "\n";
}

}  // namespace

extern "C" {

// The answer stays valid until the next call. Not kept per thread: the leak checker
// misreads the dynamic thread-local storage of a dlopen'ed library.
NRX_STANDIN_EXPORT const char* FileTypeProbeCalls() {
  std::lock_guard<std::mutex> lock(calls_mutex);
  static std::string copy;
  copy = calls;
  return copy.c_str();
}

NRX_STANDIN_EXPORT void FileTypeProbeClear() {
  std::lock_guard<std::mutex> lock(calls_mutex);
  calls.clear();
}

#ifdef PROBE_GET_TYPE_EX
// Records the first bytes of the file, read through the stream.
NRX_STANDIN_EXPORT int GetTypeEx(const char* module_dir, ITStream* stream, uint64_t* out) {
  char head[9] = {};
  if (stream != nullptr) stream->ReadAt(0, head, sizeof(head) - 1);
  Record("GetTypeEx", std::string("dir=") + module_dir + " head=" + head, out);
  return file_type_probe::kFromGetTypeEx;
}
#endif

#ifdef PROBE_GET_TYPE_EX_W
NRX_STANDIN_EXPORT int GetTypeExW(const char* module_dir, const wchar_t* path, uint64_t* out) {
  Record("GetTypeExW", std::string("dir=") + module_dir + " path=" + Narrow(path), out);
  return file_type_probe::kFromGetTypeExW;
}
#endif

#ifdef PROBE_GET_TYPE_W
NRX_STANDIN_EXPORT int GetTypeW(const wchar_t* path, uint64_t* out) {
  Record("GetTypeW", "path=" + Narrow(path), out);
  return file_type_probe::kFromGetTypeW;
}
#endif

#ifdef PROBE_GET_TYPE_BUFFER_EX
NRX_STANDIN_EXPORT int GetTypeBufferEx(const char* module_dir, const void*, unsigned length,
                                       uint64_t* out) {
  Record("GetTypeBufferEx", std::string("dir=") + module_dir + " length=" + std::to_string(length),
         out);
  return file_type_probe::kFromGetTypeBufferEx;
}
#endif

#ifdef PROBE_GET_TYPE_BUFFER
NRX_STANDIN_EXPORT int GetTypeBuffer(const void*, unsigned length, uint64_t* out) {
  Record("GetTypeBuffer", "length=" + std::to_string(length), out);
  return file_type_probe::kFromGetTypeBuffer;
}
#endif

}  // extern "C"
