// Opening libraries and finding their symbols, with the stack of handles the library
// opened itself, which the last tear-down closes.
#ifndef BASE_LOADER_LIBRARY_HANDLES_H_
#define BASE_LOADER_LIBRARY_HANDLES_H_

#include <mutex>
#include <stack>

#include "nrx_object.h"

namespace Base {

// The handles opened by LoadLibraryFile, newest on top, with the mutex that guards them.
struct CLibraryHandleStack {
  std::mutex mutex;
  std::stack<void*> handles;
};

// dlopen with RTLD_LAZY of an absolute path; the handle is pushed on the stack. A null,
// empty or relative path opens nothing and answers null.
void* LoadLibraryFile(const char* path);
// Pushes a handle; does nothing for null.
void PushLibraryHandle(void* handle);
// Closes and pops every stacked handle, newest first.
void CloseLoadedLibraries();
// dlsym with the error state cleared before and tested after; null on any error.
void* GetSymbolAddress(void* handle, const char* name);
// Stores GetSymbolAddress into *out; true when it is not null.
bool GetSymbol(void* handle, const char* name, void** out);
// The library's CreateNrxObject entry; null for a null handle or a library without one.
NrxCreateObjectFn GetObjectFactory(void* handle);

}  // namespace Base

// dlopen with RTLD_NOW of an absolute path; null for any other path. Not stacked.
void* DlopenAbsolute(const char* path);
// dlclose of a non-null handle.
void DlcloseIfOpen(void* handle);

#endif  // BASE_LOADER_LIBRARY_HANDLES_H_
