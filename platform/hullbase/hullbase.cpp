// Stand-in of the base library libhullbase.so, which carries the runtime.
// Installation layout assumed: this file is R/libhullbase.so, where R is the SDK root that
// the library names in NRX_SDKROOTPATH (absolute, ending in '/').
#include "event_counters.h"
#include "nrx_base.h"
#include "standin_factory.h"
#include "standin_object.h"

namespace {

// Calls seen, for NrxStandInCount. Trivially destructible: Stop may come during exit.
standin::EventCounter g_events[] = {{"runtime.start", {0}}, {"runtime.stop", {0}}};

// The runtime: starting always succeeds; nothing runs in between.
class Runtime final : public standin::Object<INrxRuntime, IID_INrxRuntime> {
 public:
  bool Start() override {
    standin::BumpEvent(g_events, "runtime.start");
    return true;
  }
  void Stop() override { standin::BumpEvent(g_events, "runtime.stop"); }
};

const standin::FactoryEntry kObjects[] = {
    {&IID_INrxRuntime, standin::NewObject<Runtime>},
    {&IID_NrxHullBaseObject, standin::NewObject<standin::HeldObject<IID_NrxHullBaseObject>>},
};

}  // namespace

extern "C" HRESULT CreateNrxObject(const IID* iid, void** out) {
  return standin::CreateFromTable(kObjects, iid, out);
}

extern "C" int NrxStandInCount(const char* event) { return standin::CountEvent(g_events, event); }
