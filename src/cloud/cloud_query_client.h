// Where the control state starts and stops the cloud query client. The client is not part
// of the library yet, so both do nothing and the control state's Init succeeds without it.
#ifndef CLOUD_CLOUD_QUERY_CLIENT_H_
#define CLOUD_CLOUD_QUERY_CLIENT_H_

namespace cloud_client_seam {

// Creates the client, initialises it (its answer does not matter) and posts its check
// task: nothing yet.
void StartCloudQueryClient();
// Uninitialises and destroys the client: nothing yet.
void StopCloudQueryClient();

}  // namespace cloud_client_seam

#endif  // CLOUD_CLOUD_QUERY_CLIENT_H_
