// The few process-wide objects built when the library is loaded.
#ifndef BASE_LOADER_PROCESS_STATICS_H_
#define BASE_LOADER_PROCESS_STATICS_H_

#include <memory>

#include "base/loader/library_handles.h"
#include "base/object/destroy_registry.h"

class CBaseBootstrap;

namespace Base {

// The handles of the libraries this library opened itself.
CLibraryHandleStack& LibraryHandleStack();
// The bring-up's runtime holder; empty while the library is down.
std::unique_ptr<CBaseBootstrap>& BootstrapOwner();

}  // namespace Base

#endif  // BASE_LOADER_PROCESS_STATICS_H_
