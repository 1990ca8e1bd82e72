// A stream that reads the live memory of a process with process_vm_readv.
#ifndef PROCMEM_VM_READ_PROCESS_STREAM_H_
#define PROCMEM_VM_READ_PROCESS_STREAM_H_

#include <sys/types.h>
#include <sys/uio.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "procmem/process_stream_base.h"

// A window [base, base + size) of a running process, read on every ReadAt; the target is
// neither stopped nor copied, so two reads of the same bytes may differ. Close changes
// nothing. A read the kernel refuses entirely answers 0 with a level-25 line; a partly
// readable range delivers what was read, then zeros, and the full count.
class CVMReadProcessStream final : public CProcessStreamBase {
 public:
  // Resolves process_vm_readv for the class when that was not done yet.
  CVMReadProcessStream();

  // Resolves the class-wide process_vm_readv from "libc.so.6" when it is still unresolved;
  // the library stays open. A lookup that failed is tried again by the next call. Safe
  // from several threads.
  static void LoadProcessVmReadv();

  void SetPid(uint32_t pid) { pid_ = pid; }
  // Sets the name and the window; true.
  bool SetRange(const std::string& name, uint64_t base, uint64_t size);

  uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) override;
  uint64_t GetSize() override { return size_; }
  void Close() override {}

 private:
  using ProcessVmReadv = ssize_t (*)(pid_t, const struct iovec*, unsigned long, const struct iovec*,
                                     unsigned long, unsigned long);

  ~CVMReadProcessStream() override = default;

  // Reads `count` bytes at `offset` of the window into `buffer` in one call; answers
  // `count` with the unread tail zeroed, or 0 when nothing could be read.
  uint32_t ReadProcess(uint64_t offset, void* buffer, uint32_t count);

  inline static std::atomic<ProcessVmReadv> process_vm_readv_{nullptr};

  uint64_t base_ = 0;  // 0: no window, nothing is read
  uint64_t size_ = 0;
  uint32_t pid_ = 0;
};

#endif  // PROCMEM_VM_READ_PROCESS_STREAM_H_
