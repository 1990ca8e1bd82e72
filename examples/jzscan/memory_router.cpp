#include "memory_router.h"

#include <sys/stat.h>

namespace jzscan {

void MemoryScanRouter::Scan(const std::string& path) {
  // A file that cannot be looked at goes to the memory scanner, whose open names the cause.
  struct stat info;
  const bool empty = stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
  (empty ? by_path_ : memory_)->Scan(path);
}

void MemoryScanRouter::Finish() {
  memory_->Finish();
  by_path_->Finish();
}

}  // namespace jzscan
