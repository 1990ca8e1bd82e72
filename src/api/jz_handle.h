// The interfaces of the handling object, in the order of their table.
#ifndef API_JZ_HANDLE_H_
#define API_JZ_HANDLE_H_

#include "jzsdk/jzsdk.h"

// Repairs or deletes what an earlier scan detected. Every asynchronous operation calls fn
// exactly once with a result that then belongs to fn.
class IJzHandle {
 public:
  virtual long Init() = 0;
  // Uninitialises and deletes the object.
  virtual void Release() = 0;
  // Handles the sample of `result` (updated in place): 0 when the handling ran, else a
  // status code.
  virtual long SyncHandle(IJzResult* result) = 0;
  // As SyncHandle; fn gets the very result that was passed in.
  virtual void ASyncHandle(IJzResult* result, JzResultCallback fn, void* user) = 0;
  virtual ~IJzHandle() = default;
};

// Handling of a file named by path; each answer is a new result.
class IJzHandleEx : public IJzHandle {
 public:
  virtual IJzResult* SyncHandleFile(const char* path) = 0;
  virtual IJzResult* SyncHandleFileW(const wchar_t* path) = 0;
  virtual void ASyncHandleFile(const char* path, JzResultCallback fn, void* user) = 0;
  virtual void ASyncHandleFileW(const wchar_t* path, JzResultCallback fn, void* user) = 0;
};

#endif  // API_JZ_HANDLE_H_
