#include "base/system/os_calls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Base {
namespace {

std::string OwnLibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnLibraryPath), &info) == 0 || info.dli_fname == nullptr)
    return std::string();
  return info.dli_fname;
}

int OpenRegularFile(const char* path) {
  if (path == nullptr) return -1;
  // O_NONBLOCK only for the open and the type test: a FIFO's open would wait for a writer.
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return -1;
  struct stat status {};
  const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  const int flags = regular ? fcntl(descriptor, F_GETFL) : -1;
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace

COsCalls& OsCalls() {
  static COsCalls calls{&OwnLibraryPath, &OpenRegularFile, std::string()};
  return calls;
}

}  // namespace Base
