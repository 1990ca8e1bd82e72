// What the tests need of the machine, asked before a test relies on it: tracing and
// reading another process. Where either is refused the test skips with the reason.
#ifndef TESTS_PROCMEM_PROCMEM_PROBE_H_
#define TESTS_PROCMEM_PROCMEM_PROBE_H_

#include <sys/ptrace.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "target_process.h"

namespace procmem_test {

// Empty when this process may trace a target of its own, else why not.
inline std::string PtraceRefusal() {
  TargetProcess target;
  if (!target.Start({})) return "the target program did not start";
  if (ptrace(PTRACE_SEIZE, target.pid(), nullptr, nullptr) != 0) {
    return std::string("ptrace refused: ") + std::strerror(errno);
  }
  target.Stop();  // the tracee's end also ends the trace
  return std::string();
}

// Empty when this process may read a target of its own with process_vm_readv.
inline std::string VmReadRefusal() {
  TargetProcess target;
  if (!target.Start({"--marker"})) return "the target program did not start";
  char byte = 0;
  struct iovec local = {&byte, 1};
  struct iovec remote = {reinterpret_cast<void*>(target.Mapping("marker").first), 1};
  if (process_vm_readv(target.pid(), &local, 1, &remote, 1, 0) != 1) {
    return std::string("process_vm_readv refused: ") + std::strerror(errno);
  }
  return std::string();
}

}  // namespace procmem_test

#define SKIP_UNLESS_PTRACE_ALLOWED()                           \
  do {                                                         \
    const std::string refusal = procmem_test::PtraceRefusal(); \
    if (!refusal.empty()) GTEST_SKIP() << refusal;             \
  } while (0)

#define SKIP_UNLESS_VM_READ_ALLOWED()                          \
  do {                                                         \
    const std::string refusal = procmem_test::VmReadRefusal(); \
    if (!refusal.empty()) GTEST_SKIP() << refusal;             \
  } while (0)

#endif  // TESTS_PROCMEM_PROCMEM_PROBE_H_
