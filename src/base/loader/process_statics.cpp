#include "base/loader/process_statics.h"

#include "base/loader/base_bootstrap.h"
#include "base/loader/teardown_stops.h"

namespace Base {
namespace {

// The runtime of a process whose threads did not all end at exit, kept as it is. Volatile,
// so the store is made though nothing reads it: the runtime stays reachable from here, and
// a leak check at exit does not report what was kept on purpose.
CBaseBootstrap* volatile left_running = nullptr;

// Built at load, before any singleton can be requested, and destroyed at unload or exit
// in a fixed order: the singleton getters are closed, the worker threads are ended (a host
// may exit with requests in flight), the runtime is stopped, then the singletons still
// registered are destroyed newest first. When a thread did not end in time, the runtime and
// the singletons it may still reach are left as they are. The handle stack is never
// destroyed: libraries are not closed at exit, and late users may still push.
struct CProcessStatics {
  CDestroyRegistry registry;
  CLibraryHandleStack& handle_stack = *new CLibraryHandleStack;
  std::unique_ptr<CBaseBootstrap> bootstrap;

  ~CProcessStatics() {
    BeginTeardown();  // never ended: nothing is created once the process exits
    if (!RunTeardownStops()) {
      left_running = bootstrap.release();
      registry.Abandon();
      return;
    }
    bootstrap.reset();
    registry.DestroyAll();
  }
};

CProcessStatics& Statics() {
  static CProcessStatics statics;
  return statics;
}

const bool kBuiltAtLoad = (Statics(), true);

}  // namespace

CDestroyRegistry& DestroyRegistry() { return Statics().registry; }
CLibraryHandleStack& LibraryHandleStack() { return Statics().handle_stack; }
std::unique_ptr<CBaseBootstrap>& BootstrapOwner() { return Statics().bootstrap; }

}  // namespace Base
