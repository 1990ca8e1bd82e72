// The update manager: which handler the setting chooses, forwarding, and a manager whose
// handler is gone.
#include "update/update_manage.h"

#include <gtest/gtest.h>

#include <string>

#include "update_code_recorder.h"
#include "update_sdk_root.h"

namespace {

using testing_support::UpdateSdkRoot;

// Runs real managers in the product folder this environment sets up, and tells the handlers apart
// by whether the update plug-in journals an Init. The initialiser registers the environment before
// main runs the tests, and googletest then owns and deletes the object.
const auto* environment = ::testing::AddGlobalTestEnvironment(new UpdateSdkRoot);

struct ChoiceCase {
  const char* label;
  const char* ini;
  bool self;  // the self-updater, which journals its plug-in's Init
};

class UpdateHandlerChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(UpdateHandlerChoiceTest, TheSettingChoosesTheHandler) {
  // The external updater's handler fails Init without this program, so the rows expecting false
  // need it.
  UpdateSdkRoot::CopyUpdater();
  // Emptied before the manager starts, otherwise an Init journalled by an earlier row would count
  // for this one.
  UpdateSdkRoot::Write("log/jzupdate.journal", "");
  UpdateSdkRoot::Settings(GetParam().ini);
  CJzUpdateManage manager;
  ASSERT_TRUE(manager.Init("", ""));
  const bool plugin_used =
      UpdateSdkRoot::Read("log/jzupdate.journal").find("Init") != std::string::npos;
  EXPECT_EQ(plugin_used, GetParam().self);
  EXPECT_STREQ(manager.GetBasicVersion(), "");
  manager.Uninit();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UpdateHandlerChoiceTest,
    ::testing::Values(ChoiceCase{"absent", "[update]\n", true},
                      ChoiceCase{"one", "[update]\nsdk_update_self=1\n", true},
                      ChoiceCase{"zero", "[update]\nsdk_update_self=0\n", false},
                      ChoiceCase{"two", "[update]\nsdk_update_self=2\n", false},
                      // The settings store keeps the default 1 for -1.
                      ChoiceCase{"minus_one", "[update]\nsdk_update_self=-1\n", true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(UpdateManageTest, AfterUninitEveryCallActsAsWithoutAHandler) {
  UpdateSdkRoot::Settings("[update]\n");
  CJzUpdateManage manager;
  ASSERT_TRUE(manager.Init("", ""));
  manager.Uninit();
  // Taken after Uninit, so the wait below matches only what the second Init logs.
  const size_t mark = UpdateSdkRoot::Log().size();
  EXPECT_FALSE(manager.Init("", ""));
  EXPECT_TRUE(UpdateSdkRoot::WaitFor(mark, "Create CUpdateHandle Object failed"));
  // Null marks the absent handler; an initialised manager without version files answers an empty
  // string instead, as the choice test checks.
  EXPECT_EQ(manager.GetBasicVersion(), nullptr);
  EXPECT_EQ(manager.GetEngineVersion(), nullptr);
  testing_support::UpdateCodeRecorder recorder;
  // From here on the calls have no result to check: they must return without a crash, and the
  // recorder must stay empty.
  manager.SetCallback(&recorder);
  manager.Start();
  manager.OnUpdateTimeout();
  CJzUpdateManage::NotifyUpdateTimeout();
  manager.Uninit();
  EXPECT_TRUE(recorder.Codes().empty());
}

}  // namespace
