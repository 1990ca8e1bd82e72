// The scan manager's worker pools: their sizes and the engine instance counts taken from
// the thread-count settings, held between 1 and 256, and a set-up that fails cleanly when a
// pool cannot be created.
#include <filesystem>
#include <string>
#include <vector>

#include "base/loader/bring_up.h"
#include "hullapi/hullapi_string.h"
#include "log_capture.h"
#include "scan_mgr_fixture.h"
#include "standin_access.h"

namespace {

using namespace scan_mgr_testing;
using testing_support::LogCapture;

// The log capture's root serves as the scan manager's root, with the engines' definitions.
class ThreadPoolsEnvironment : public LogCapture {
 public:
  void SetUp() override {
    LogCapture::SetUp();
    Root() = WToUtf8(QuerySdkRootPath().c_str());
    for (const char* name : {"signatures.txt", "cloud_verdicts.txt"}) {
      fs::copy_file(testing_support::kSdkRoot + "conf/" + name, Conf(name));
    }
  }
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new ThreadPoolsEnvironment);

bool Logged(const std::string& text, const std::string& line) {
  return text.find(line + "\n") != std::string::npos;
}

TEST(ScanMgrThreadPools, ThreadCountsAreHeldBetween1And256WithALineWhenCut) {
  struct Case {
    const char* key;
    const char* value;
    int scan_threads;  // the batch pool has twice as many
    int local_instances;
    int cloud_instances;
    bool cut;
  };
  // The other key stays at 4.
  const Case cases[] = {
      {"workerthread", "0", 1, 6, 3, false},           {"workerthread", "1", 1, 6, 3, false},
      {"workerthread", "256", 256, 261, 513, false},   {"workerthread", "257", 256, 261, 513, true},
      {"workerthread", "100000", 256, 261, 513, true}, {"handlerthread", "0", 4, 6, 9, false},
      {"handlerthread", "1", 4, 6, 9, false},          {"handlerthread", "256", 4, 261, 9, false},
      {"handlerthread", "257", 4, 261, 9, true},       {"handlerthread", "100000", 4, 261, 9, true},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.key) + "=" + c.value;
    LoadSettings({{c.key, c.value}});
    WriteStandardProfile();
    const size_t mark = LogCapture::Text().size();
    EXPECT_TRUE(Manager()->Init()) << name;
    const std::string logged = LogCapture::TextSince(mark);
    const std::vector<std::string> journal = JournalLines();
    Manager()->Uninit();

    EXPECT_TRUE(Logged(logged, "] start [" + std::to_string(c.scan_threads) + "]")) << name;
    EXPECT_TRUE(Logged(logged, "] start [" + std::to_string(2 * c.scan_threads) + "]")) << name;
    EXPECT_TRUE(Contains(journal, "local instances " + std::to_string(c.local_instances))) << name;
    EXPECT_TRUE(Contains(journal, "cloud instances " + std::to_string(c.cloud_instances))) << name;
    EXPECT_EQ(Logged(logged, std::string(c.key) + "[" + c.value + "] is above 256, 256 are used"),
              c.cut)
        << name;
    EXPECT_EQ(LogCapture::Count(logged, "is above 256"), c.cut ? 1 : 0) << name;
  }
}

TEST(ScanMgrThreadPools, APoolThatCannotBeCreatedFailsTheSetUpWithItsLine) {
  testing_support::StandIn module_base("modules/libmodule_base.so");
  auto fail_at = module_base.Symbol<void (*)(long)>("NrxStandInPoolFailAt");
  ASSERT_NE(fail_at, nullptr);
  struct Case {
    long allocation;  // counted from the start of Init
    const char* line;
  };
  // The scan pool is the set-up's first pooled allocation, the batch pool its second.
  for (const Case& c :
       {Case{1, "Create ThreadPool Failed"}, Case{2, "Create ThreadPool1 Failed"}}) {
    LoadSettings();
    WriteStandardProfile();
    const size_t mark = LogCapture::Text().size();
    fail_at(c.allocation);
    const bool started = Manager()->Init();
    fail_at(0);
    const std::string logged = LogCapture::TextSince(mark);
    Manager()->Uninit();
    EXPECT_FALSE(started) << c.line;
    EXPECT_TRUE(Logged(logged, c.line)) << logged;
    EXPECT_TRUE(Logged(logged, "ScanThread init failed")) << logged;
    EXPECT_TRUE(JournalLines().empty()) << c.line << ": no engine was loaded";
  }
  // Nothing is left broken: the next set-up works.
  LoadSettings();
  EXPECT_TRUE(Manager()->Init());
  Manager()->Uninit();
}

}  // namespace
