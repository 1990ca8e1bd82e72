// The update handler that runs the external updater program.
#ifndef UPDATE_UPDATE_HANDLE_EXEC_H_
#define UPDATE_UPDATE_HANDLE_EXEC_H_

#include "update/update_handle.h"

// Runs the external updater program on a timer, under a watchdog. Making one starts no
// thread and reads no file; the runner is built by the updater.
class CUpdateHandleExec : public IUpdateHandle {};

#endif  // UPDATE_UPDATE_HANDLE_EXEC_H_
