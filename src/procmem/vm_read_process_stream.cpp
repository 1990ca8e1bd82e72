/*
 * Serves reads straight from another process's memory through process_vm_readv, looked up at run
 * time and shared by the whole class. The pid and the range must be set before the first read.
 * ReadAt clips the request to the window, and ReadProcess makes the one call that fetches it.
 */
#include "procmem/vm_read_process_stream.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include "base/logging/logger.h"

CVMReadProcessStream::CVMReadProcessStream() { LoadProcessVmReadv(); }

void CVMReadProcessStream::LoadProcessVmReadv() {
  if (process_vm_readv_.load(std::memory_order_acquire) != nullptr) return;
  void* library = dlopen("libc.so.6", RTLD_LAZY);
  if (library == nullptr) return;
  // Every thread that gets here finds the same address; the library stays open for it.
  process_vm_readv_.store(reinterpret_cast<ProcessVmReadv>(dlsym(library, "process_vm_readv")),
                          std::memory_order_release);
}

bool CVMReadProcessStream::SetRange(const std::string& name, uint64_t base, uint64_t size) {
  name_ = name;
  base_ = base;
  size_ = size;
  return true;
}

uint32_t CVMReadProcessStream::ReadAt(uint64_t offset, void* buffer, uint32_t length) {
  if (base_ == 0 || buffer == nullptr) return 0;
  uint32_t count = ClippedLength(offset, length);
  if (count == 0) return 0;
  count = ReadProcess(offset, buffer, count);
  // The position ends up behind the bytes just delivered, which is what moves successive Read
  // calls forward; a failed read leaves it alone.
  if (count != 0) position_ = offset + count;
  return count;
}

uint32_t CVMReadProcessStream::ReadProcess(uint64_t offset, void* buffer, uint32_t count) {
  const ProcessVmReadv read_process = process_vm_readv_.load(std::memory_order_acquire);
  if (read_process == nullptr) return 0;
  const uint64_t address = base_ + offset;
  struct iovec local = {buffer, count};
  struct iovec remote = {reinterpret_cast<void*>(address), count};
  const ssize_t read = read_process(static_cast<pid_t>(pid_), &local, 1, &remote, 1, 0);
  if (read >= static_cast<ssize_t>(count)) return count;
  if (read <= 0) {
    // Nothing crossed: a failed read, not a run of zeros the engines would call clean.
    if (read < 0) {
      // Saved before logging, which may itself change errno.
      const int error = errno;
      CLogStream<LOG_DEBUG>() << L"vmread failed,errorcode[" << error << L"]\t,baseaddr[0x"
                              << std::hex << base_ << L"],offset[0x" << offset << L"],size["
                              << count << L"]" << L"\n";
    }
    return 0;
  }
  // With count 8192 and 4096 bytes read, the last 4096 are zeroed and the answer is 8192, so the
  // caller cannot tell a short read.
  std::memset(static_cast<uint8_t*>(buffer) + read, 0, count - static_cast<size_t>(read));
  return count;
}
