// Where the control state starts and stops the cloud query client.
#ifndef CLOUD_CLOUD_CLIENT_LIFECYCLE_H_
#define CLOUD_CLOUD_CLIENT_LIFECYCLE_H_

namespace cloud {

// This build has no cloud query client: starting and stopping it do nothing, so the
// control state's Init succeeds without one. Called by CControlState::Init and Uninit,
// under its set-up lock.
void StartCloudQueryClient();
void StopCloudQueryClient();

}  // namespace cloud

#endif  // CLOUD_CLOUD_CLIENT_LIFECYCLE_H_
