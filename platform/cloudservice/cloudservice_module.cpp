// Stand-in of the cloud service module "module.cloudservice": its option object and its
// query service, with the hooks tests read and switch.
#include <atomic>

#include "event_counters.h"
#include "query_service.h"
#include "service_options.h"
#include "standin_factory.h"

namespace {

standin::EventCounter g_events[] = {
    {"cloud.query", {0}},
    {"cloud.query.failed", {0}},
    {"cloud.options", {0}},
};
std::atomic<int> g_offline{0};
std::atomic<int> g_fail_init{0};
std::atomic<int> g_fail_options{0};

// The option object, unless the test switch refuses it.
void* NewOptions() {
  if (g_fail_options) return nullptr;
  standin::BumpEvent(g_events, "cloud.options");
  return standin::NewObject<cloudservice::ServiceOptions>();
}

const standin::FactoryEntry kFactory[] = {
    {&IID_ICloudServiceOptions, &NewOptions},
    {&IID_ICloudQueryService, &standin::NewObject<cloudservice::QueryService>},
};

}  // namespace

namespace cloudservice {

void CountQuery(bool answered, bool offline) {
  standin::BumpEvent(g_events, "cloud.query");
  if (!answered) standin::BumpEvent(g_events, "cloud.query.failed");
  g_offline = offline ? 1 : 0;
}
bool InitFails() { return g_fail_init != 0; }

}  // namespace cloudservice

extern "C" {

HRESULT CreateNrxObject(const IID* iid, void** out) {
  const HRESULT code = standin::CreateFromTable(kFactory, iid, out);
  if (code == NRX_S_OK && *out == nullptr) return NRX_E_OUTOFMEMORY;
  return code;
}

NRX_STANDIN_EXPORT int NrxStandInCount(const char* event) {
  return standin::CountEvent(g_events, event);
}

NRX_STANDIN_EXPORT int NrxStandInCloudOffline(void) { return g_offline; }

NRX_STANDIN_EXPORT void NrxStandInCloudFail(const char* step, int fail) {
  if (step == nullptr) return;
  const std::string name = step;
  if (name == "init") g_fail_init = fail;
  if (name == "options") g_fail_options = fail;
}

}  // extern "C"
