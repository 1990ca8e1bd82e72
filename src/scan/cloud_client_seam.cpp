/*
 * Both functions have empty bodies, so calling them in any order changes nothing.
 */
#include "scan/cloud_client_seam.h"

namespace cloud_client_seam {

void StartCloudQueryClient() {}

void StopCloudQueryClient() {}

}  // namespace cloud_client_seam
