// The call counters of "module.base", which NrxStandInCount answers.
#ifndef PLATFORM_MODBASE_MODULE_EVENTS_H_
#define PLATFORM_MODBASE_MODULE_EVENTS_H_

namespace standin {

// Adds one to the module's counter `event`: "startup.setup", "threadpool.post" (a task
// queued), "threadpool.run" (a task about to run) or "log.level.<n>" (a log object's
// SetLevel with n = 25, 30 or 35). Safe for concurrent use.
void BumpModuleEvent(const char* event);

}  // namespace standin

#endif  // PLATFORM_MODBASE_MODULE_EVENTS_H_
