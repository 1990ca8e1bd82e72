#include "module_events.h"

#include "event_counters.h"
#include "standin_hooks.h"

namespace {

// Trivially destructible: objects may be used, and pool threads may still run, during exit.
standin::EventCounter g_events[] = {
    {"startup.setup", {0}}, {"threadpool.post", {0}}, {"threadpool.run", {0}},
    {"log.level.25", {0}},  {"log.level.30", {0}},    {"log.level.35", {0}},
};

}  // namespace

namespace standin {

void BumpModuleEvent(const char* event) { BumpEvent(g_events, event); }

}  // namespace standin

extern "C" int NrxStandInCount(const char* event) { return standin::CountEvent(g_events, event); }
