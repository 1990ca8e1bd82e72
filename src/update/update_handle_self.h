// The update handler that drives the update plug-in.
#ifndef UPDATE_UPDATE_HANDLE_SELF_H_
#define UPDATE_UPDATE_HANDLE_SELF_H_

#include "update/update_handle.h"

// Drives the update plug-in and installs the packages it downloads. Making one starts no
// thread and reads no file; the driver is built by the updater.
class CUpdateHandleSelf : public IUpdateHandle {};

#endif  // UPDATE_UPDATE_HANDLE_SELF_H_
