// The cloud query client in an SDK root without "module.cloudservice".
#include <gtest/gtest.h>

#include "cloud/cloud_query_client.h"
#include "cloud_client_fixture.h"

namespace cloud_testing {
namespace {

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new CloudClientEnvironment(/*with_cloud_service=*/false));

TEST(CloudQueryClientWithoutModule, init_fails_and_nothing_is_posted) {
  testing_support::StandIn base("modules/libmodule_base.so");
  LoadSettings();
  const int posts = base.Count("threadpool.post");
  CCloudQueryClient client;
  EXPECT_FALSE(client.Init());
  EXPECT_TRUE(client.PostCheckTask());
  EXPECT_TRUE(client.Uninit());
  EXPECT_EQ(base.Count("threadpool.post"), posts);
}

}  // namespace
}  // namespace cloud_testing
