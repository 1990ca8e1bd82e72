#include "cloud/cloud_query_client.h"

namespace cloud_client_seam {

void StartCloudQueryClient() {}

void StopCloudQueryClient() {}

}  // namespace cloud_client_seam
