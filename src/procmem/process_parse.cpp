/*
 * Chooses how a process's memory becomes streams: a shared option block says whether live reads
 * are wanted, a cached symbol lookup says whether they are possible, and the scan entry turns to
 * ptrace when either says no.
 */
#include "procmem/process_parse.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "procmem/process_readers.h"

bool SetProcessParseOption(ProcessParseOptions* options, int id, const char* value) {
  if (options == nullptr || value == nullptr) return false;
  // The byte counts as a number, not as text: the character "0" is 48 and switches the option on.
  if (id == 0) options->useProcessVmReadv = *value != 0;
  return true;
}

const ProcessParseOptions& SharedProcessParseOptions(
    const std::function<bool()>& use_process_vm_readv) {
  static ProcessParseOptions options;
  static std::once_flag filled;
  std::call_once(filled, [&] {
    const char value = use_process_vm_readv() ? 1 : 0;
    SetProcessParseOption(&options, 0, &value);
  });
  return options;
}

bool IsProcessVmReadvAvailable() {
  static std::atomic<void*> remembered{nullptr};
  if (remembered.load(std::memory_order_acquire) == nullptr) {
    if (void* library = dlopen("libc.so.6", RTLD_LAZY)) {
      // The address serves here only as a yes or no and is not called.
      remembered.store(dlsym(library, "process_vm_readv"), std::memory_order_release);
      dlclose(library);
    }
  }
  return remembered.load(std::memory_order_acquire) != nullptr;
}

bool ParseProcessStreams(const ProcessParseOptions& options, uint64_t pid,
                         ProcessStreamList& streams) {
  if (options.useProcessVmReadv && IsProcessVmReadvAvailable()) {
    return ParseProcessMemoryByVmRead(pid, streams);
  }
  return ParseAllocMemory(pid, streams);
}
