/*
 * Wraps dlopen, dlsym and dlclose for the loader code. Handles from LoadLibraryFile go on a
 * mutex-guarded stack that CloseLoadedLibraries empties, while those from DlopenAbsolute stay with
 * the caller.
 */
#include "base/loader/library_handles.h"

#include <dlfcn.h>

#include "base/loader/process_statics.h"
#include "base/loader/sdk_paths.h"

namespace Base {
void* LoadLibraryFile(const char* path) {
  if (!IsAbsolutePath(path)) return nullptr;
  void* handle = dlopen(path, RTLD_LAZY);
  // Opening the same library twice stacks its handle twice. That is right, because dlopen counts
  // each opening and needs one dlclose for each.
  PushLibraryHandle(handle);
  return handle;
}

void PushLibraryHandle(void* handle) {
  if (handle == nullptr) return;
  CLibraryHandleStack& stack = LibraryHandleStack();
  std::lock_guard<std::mutex> lock(stack.mutex);
  stack.handles.push(handle);
}

void CloseLoadedLibraries() {
  CLibraryHandleStack& stack = LibraryHandleStack();
  std::lock_guard<std::mutex> lock(stack.mutex);
  while (!stack.handles.empty()) {
    DlcloseIfOpen(stack.handles.top());
    stack.handles.pop();
  }
}

void* GetSymbolAddress(void* handle, const char* name) {
  // An error left by an earlier call would otherwise make a symbol that was found look missing.
  dlerror();
  void* address = dlsym(handle, name);
  return dlerror() != nullptr ? nullptr : address;
}

bool GetSymbol(void* handle, const char* name, void** out) {
  *out = GetSymbolAddress(handle, name);
  return *out != nullptr;
}

NrxCreateObjectFn GetObjectFactory(void* handle) {
  if (handle == nullptr) return nullptr;
  return reinterpret_cast<NrxCreateObjectFn>(GetSymbolAddress(handle, NRX_CREATE_OBJECT_SYMBOL));
}

}  // namespace Base

void* DlopenAbsolute(const char* path) {
  if (!Base::IsAbsolutePath(path)) return nullptr;
  return dlopen(path, RTLD_NOW);
}

void DlcloseIfOpen(void* handle) {
  if (handle != nullptr) dlclose(handle);
}
