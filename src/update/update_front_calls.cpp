// This build has no updater (see the header).
#include "update/update_front_calls.h"

namespace update_front_calls {

bool Init(const std::string&, const std::string&) { return false; }
const char* GetBasicVersion() { return nullptr; }
const char* GetEngineVersion() { return nullptr; }
void SetCallback(ISDKUpdateCallback*) {}
void Start() {}
void Uninit() {}

}  // namespace update_front_calls
