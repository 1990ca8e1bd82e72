// The process-wide service that asks the file-type module "module.filetype" for the type
// of a file or buffer. It finds the module through the base library, resolves the
// module's entry points and calls them; -1 means no type (or no usable module).
#ifndef API_RESULT_GET_FILE_INFO_H_
#define API_RESULT_GET_FILE_INFO_H_

#include <atomic>
#include <mutex>
#include <string>

#include "nrx_filetype.h"

// Held as Base::single_instance<CGetFileInfo>, so it lives until the base library's last
// reference goes. The entry points are loaded once the base library answers: a query made
// while it is not up finds nothing and answers -1, and the next query tries again; once the
// base library has answered, what was found (perhaps nothing) stays. Queries are safe for
// concurrent use and take no lock once loaded; whether the module's entries may run on
// several threads at once is the module's property.
class CGetFileInfo {
 public:
  // Loads the entry points if the base library is up. Use GetInstance.
  CGetFileInfo();
  CGetFileInfo(const CGetFileInfo&) = delete;
  CGetFileInfo& operator=(const CGetFileInfo&) = delete;

  // The singleton; null when it cannot be made (out of memory, or a teardown).
  static CGetFileInfo* GetInstance();

  // The module's type id of the file at `path`; -1 for a null path, a file that cannot be
  // opened (when the module reads through a stream) or when no entry is there.
  int GetType(const wchar_t* path);
  // The module's type id of `length` bytes at `buffer`; -1 for a null buffer or when no
  // entry is there.
  int GetBufferType(const void* buffer, unsigned length);

 private:
  // True once loading is final; tries it when not.
  bool EnsureLoaded() noexcept;
  // One loading attempt; false while the base library does not answer (nothing is kept).
  bool Load();

  // Entries of the module, each null until resolved; set only before loaded_ turns true.
  NrxGetTypeWFn GetTypeW = nullptr;
  NrxGetTypeExWFn GetTypeExW = nullptr;
  NrxGetTypeExFn GetTypeEx = nullptr;
  NrxGetTypeBufferFn GetTypeBuffer = nullptr;
  NrxGetTypeBufferExFn GetTypeBufferEx = nullptr;

  std::mutex load_mutex_;
  std::atomic<bool> loaded_{false};
  std::string module_dir_;  // the module file's parent directory, narrow text
};

#endif  // API_RESULT_GET_FILE_INFO_H_
