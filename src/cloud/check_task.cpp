/*
 * Forwards to the client's online check; its true becomes 1.
 */
#include "cloud/check_task.h"

#include "cloud/cloud_query_client.h"

int CCheckTask::Run(IThreadPool*) { return client_ != nullptr ? client_->CheckOnline() : 0; }
