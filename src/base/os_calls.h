// The operating-system calls of the runtime that a test may need to replace.
#ifndef BASE_OS_CALLS_H_
#define BASE_OS_CALLS_H_

#include <string>

namespace Base {

struct COsCalls {
  // Absolute path of the file this library's code was loaded from; empty when the
  // dynamic loader cannot name it.
  std::string (*own_library_path)();
};

// The process-wide table, filled with the real calls; tests assign single members.
COsCalls& OsCalls();

}  // namespace Base

#endif  // BASE_OS_CALLS_H_
