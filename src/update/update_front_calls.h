// The calls that the library's start-up and shut-down make on the update manager
// (Base::single_instance<CJzUpdateManage>), each named after the manager's operation.
#ifndef UPDATE_UPDATE_FRONT_CALLS_H_
#define UPDATE_UPDATE_FRONT_CALLS_H_

#include <string>

#include "jzsdk/jzsdk.h"

namespace update_front_calls {

// This build has no updater: Init answers false, so no version properties are stored, no
// update callback is registered and nothing is started.
bool Init(const std::string& identity_a, const std::string& identity_b);
// The installed versions of the basic module and of the engines: null in this build.
const char* GetBasicVersion();
const char* GetEngineVersion();
// Registering the update callback, starting and stopping the updater: nothing in this
// build, so no update notification ever arrives.
void SetCallback(ISDKUpdateCallback* callback);
void Start();
void Uninit();

}  // namespace update_front_calls

#endif  // UPDATE_UPDATE_FRONT_CALLS_H_
