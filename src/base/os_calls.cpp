/*
 * Finds this library's file by asking the dynamic loader which loaded object holds a function
 * defined here.
 */
#include "base/os_calls.h"

#include <dlfcn.h>

namespace Base {
namespace {

std::string OwnLibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnLibraryPath), &info) == 0 || info.dli_fname == nullptr)
    return std::string();
  return info.dli_fname;
}

}  // namespace

COsCalls& OsCalls() {
  static COsCalls calls{&OwnLibraryPath};
  return calls;
}

}  // namespace Base
