// This build has no cloud query client (see the header).
#include "cloud/cloud_client_lifecycle.h"

namespace cloud {

void StartCloudQueryClient() {}

void StopCloudQueryClient() {}

}  // namespace cloud
