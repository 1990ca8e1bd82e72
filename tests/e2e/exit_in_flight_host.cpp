// A host that exits with requests in flight: it opens libjzsdk.so from the SDK root it is
// given, initialises the scan engine with the given configuration, issues a number of
// asynchronous buffer scans and calls exit(0) at once, without Release. Given a file, it
// also initialises the handling object and asks as many times for the file to be handled.
// Usage: exit_in_flight_host <sdk root/> <configuration> <requests> [<file to handle>]
// Exit code 0 when the process ended normally; 2 to 4 when the set-up failed.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "jzsdk/jzsdk.h"

namespace {

const char kEicar[] = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

void FreeAnswer(ScanResultRecord* record, void*) {
  if (record != nullptr) record->Free(record);
}

template <class Fn>
Fn Export(void* library, const char* name) {
  return reinterpret_cast<Fn>(dlsym(library, name));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return 2;
  const std::string root = argv[1];
  void* library = dlopen((root + "libjzsdk.so").c_str(), RTLD_NOW);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  auto get_instance = Export<decltype(&GetInstance)>(library, "GetInstance");
  auto init = Export<decltype(&Init)>(library, "Init");
  auto async_scan_mem = Export<decltype(&ASyncScanMem)>(library, "ASyncScanMem");
  auto async_handle_file = Export<decltype(&ASyncHandleFileA)>(library, "ASyncHandleFileA");
  if (get_instance == nullptr || init == nullptr || async_scan_mem == nullptr ||
      async_handle_file == nullptr) {
    return 3;
  }
  const JzInterfaceId engine = JZ_IID_SCAN_ENGINE;
  if (get_instance(&engine) != 0 || init(&engine, argv[2]) != 0) return 4;
  const char* to_handle = argc == 5 ? argv[4] : nullptr;
  const JzInterfaceId handling = JZ_IID_HANDLE;
  if (to_handle != nullptr && (get_instance(&handling) != 0 || init(&handling, nullptr) != 0)) {
    return 4;
  }
  const int requests = std::atoi(argv[3]);
  for (int i = 0; i < requests; ++i) {
    async_scan_mem(kEicar, sizeof kEicar - 1, nullptr, FreeAnswer, nullptr);
    if (to_handle != nullptr) async_handle_file(to_handle, FreeAnswer, nullptr);
  }
  std::exit(0);
}
