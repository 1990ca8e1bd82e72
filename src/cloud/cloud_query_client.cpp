// This build has no cloud query client (see the header).
#include "cloud/cloud_query_client.h"

namespace cloud {

void StartCloudQueryClient() {}

void StopCloudQueryClient() {}

}  // namespace cloud
