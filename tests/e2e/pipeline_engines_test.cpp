// The engines behind libjzsdk.so as the stand-in engines' journal shows them: which engines
// the configuration loads and what each is told, the order in which an item meets them
// (cloud engine 1 before local engine 2) for every kind of request, the properties the
// local engine receives before each scan, and how asynchronous cloud steps are batched.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pipeline_root.h"
#include "scan_answers.h"

namespace {

using e2e::AsyncRequests;

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class PipelineEnginesTest : public e2e::PipelineTest {
 protected:
  // The engines' scan calls in the journal, in order.
  std::vector<std::string> ScanCalls() const {
    std::vector<std::string> calls;
    for (const std::string& line : root.JournalLines()) {
      if (line.find(" scan ") != std::string::npos) calls.push_back(line);
    }
    return calls;
  }
};

TEST_F(PipelineEnginesTest, TheConfigurationDecidesWhichEnginesLoadAndWhatEachIsTold) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> settings;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {"sample settings",
       {},
       {"cloud id 1", "local id 2", "cloud init", "local init",
        "cloud option scanner_opt_zce_cloudquery_addr=cloudquery.jzsdk.invalid:8443",
        "local option yak_scanlevels=100", "local option yak_maxpdfsize=10485760"},
       {}},
      {"own values",
       {{"scan_level", "60"},
        {"max_pdf_size", "3"},
        {"private_cloudquery_addr", "10.0.0.7:9000"},
        {"workerthread", "2"},
        {"handlerthread", "1"}},
       {"cloud option scanner_opt_zce_cloudquery_addr=10.0.0.7:9000",
        "local option yak_scanlevels=60", "local option yak_maxpdfsize=3145728",
        "local instances 4", "cloud instances 5"},
       {}},
      {"local engine only", {{"usecloudquery", "0"}}, {"local init"}, {"cloud init"}},
      {"cloud engine only", {{"use_yak", "0"}}, {"cloud init"}, {"local init"}},
  };
  for (const Case& c : cases) {
    Start(c.settings);
    const std::vector<std::string> lines = root.JournalLines();
    for (const std::string& line : c.present)
      EXPECT_TRUE(Has(lines, line)) << c.name << ": " << line;
    for (const std::string& line : c.absent)
      EXPECT_FALSE(Has(lines, line)) << c.name << ": " << line;
    lib.Release(&e2e::kScanEngineId);
    EXPECT_EQ(Has(root.JournalLines(), "local uninit"), Has(lines, "local init")) << c.name;
  }
}

// A clean item goes through both engines: the cloud engine first, whatever the request.
TEST_F(PipelineEnginesTest, EveryKindOfRequestMeetsTheCloudEngineBeforeTheLocalEngine) {
  Start();
  const std::string clean = "nothing to see here";
  const std::string path = root.WriteSample("clean.txt", clean);
  IJzScanInfo by_path{JZ_SCAN_PATH, 0, {nullptr}, 0};
  by_path.target.path = path.c_str();
  IJzScanInfo by_buffer{JZ_SCAN_BUFFER, 0, {nullptr}, clean.size()};
  by_buffer.target.buffer = clean.data();
  const std::vector<std::pair<const char*, std::function<void(AsyncRequests&)>>> requests = {
      {"SyncScanFileA",
       [&](AsyncRequests& r) { r.Deliver(lib.SyncScanFileA(path.c_str(), nullptr), r.User(0)); }},
      {"SyncScanMem",
       [&](AsyncRequests& r) {
         r.Deliver(lib.SyncScanMem(clean.data(), clean.size(), nullptr), r.User(0));
       }},
      {"SyncScanStream path",
       [&](AsyncRequests& r) { r.Deliver(lib.SyncScanStream(&by_path), r.User(0)); }},
      {"SyncScanStream buffer",
       [&](AsyncRequests& r) { r.Deliver(lib.SyncScanStream(&by_buffer), r.User(0)); }},
      {"ASyncScanFileA",
       [&](AsyncRequests& r) {
         lib.ASyncScanFileA(path.c_str(), nullptr, AsyncRequests::Deliver, r.User(0));
       }},
      {"ASyncScanMem",
       [&](AsyncRequests& r) {
         lib.ASyncScanMem(clean.data(), clean.size(), nullptr, AsyncRequests::Deliver, r.User(0));
       }},
      {"ASyncScanStream buffer",
       [&](AsyncRequests& r) {
         lib.ASyncScanStream(&by_buffer, AsyncRequests::Deliver, r.User(0));
       }},
  };
  for (const auto& [name, request] : requests) {
    root.ClearJournal();
    AsyncRequests answers(1);
    request(answers);
    ASSERT_TRUE(answers.WaitForAll()) << name;
    const e2e::Answer answer = answers.InArrivalOrder()[0].second;
    EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS) << name;
    EXPECT_FALSE(answer.detected) << name;
    EXPECT_EQ(ScanCalls(), (std::vector<std::string>{"cloud scan 1", "local scan 1"})) << name;
  }
}

// Before each of its scans the local engine is told the control state, the archive filter
// and the package switches of the configuration; handling switches only with handling on.
TEST_F(PipelineEnginesTest, TheLocalEngineReceivesThePackageSwitchesBeforeEachScan) {
  struct Case {
    std::map<std::string, std::string> settings;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {{},
       {"local property JzIsGetPackageLevels=0", "local property JzSetPackageContinue=0",
        "local property JzPackageScanWithHandle=0"},
       {"local property JzSetOnlyRepair=0", "local property JzSetOnlyRepair=1"}},
      {{{"get_package_levels", "1"}, {"package_found_virus_continue", "1"}},
       {"local property JzIsGetPackageLevels=1", "local property JzSetPackageContinue=1",
        "local property JzPackageScanWithHandle=0"},
       {"local property JzSetOnlyRepair=0", "local property JzSetOnlyRepair=1"}},
      {{{"package_scan_with_handle", "1"}, {"sdk_only_repair", "1"}},
       {"local property JzPackageScanWithHandle=1", "local property JzSetOnlyRepair=1"},
       {}},
      {{{"package_scan_with_handle", "1"}},
       {"local property JzPackageScanWithHandle=1", "local property JzSetOnlyRepair=0"},
       {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Start(cases[i].settings);
    root.ClearJournal();
    const std::string clean = "nothing to see here";
    EXPECT_EQ(e2e::ReadAnswer(lib.SyncScanMem(clean.data(), clean.size(), nullptr)).status,
              JZ_STATUS_SUCCESS);
    const std::vector<std::string> lines = root.JournalLines();
    std::vector<std::string> local_properties;
    for (const std::string& line : lines) {
      if (line.rfind("local property ", 0) == 0) local_properties.push_back(line);
    }
    EXPECT_TRUE(Has(lines, "local property JzControlState=set")) << i;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.rfind("local property JzSetFileTypeJudgePtr=", 0) == 0;
    })) << i;
    for (const std::string& line : cases[i].present)
      EXPECT_TRUE(Has(lines, line)) << i << ": " << line;
    for (const std::string& line : cases[i].absent)
      EXPECT_FALSE(Has(lines, line)) << i << ": " << line;
    // All of them come before the scan they are meant for.
    const auto scan = std::find(lines.begin(), lines.end(), "local scan 1");
    ASSERT_NE(scan, lines.end()) << i;
    for (auto line = scan; line != lines.end(); ++line)
      EXPECT_NE(line->rfind("local property ", 0), 0u) << i << ": " << *line;
    EXPECT_TRUE(root.JournalLinesStartingWith("cloud property ").empty()) << i;
    lib.Release(&e2e::kScanEngineId);
  }
}

// One scan thread, held in the local engine by a first (clean) request while twelve
// requests the cloud engine detects are queued behind it: their cloud steps meet while the
// scan pool is busy and go in two full batches of five; the last two go when it is idle.
TEST_F(PipelineEnginesTest, TwelveAsynchronousItemsReachTheCloudEngineInBatchesOfFiveFiveAndTwo) {
  Start({{"max_batchquery_limit", "5"}, {"workerthread", "1"}}, {0, 3000});
  constexpr int kDetected = 12;
  AsyncRequests answers(kDetected + 1);
  const std::string clean = "nothing to see here";
  lib.ASyncScanMem(clean.data(), clean.size(), nullptr, AsyncRequests::Deliver, answers.User(0));
  ASSERT_TRUE(root.WaitForJournal(
      [](const std::vector<std::string>& lines) { return Has(lines, "local scan 1"); }));
  for (int i = 1; i <= kDetected; ++i) {
    lib.ASyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr, AsyncRequests::Deliver,
                     answers.User(i));
  }
  // The first request is still in the local engine, so the scan thread never went idle
  // while the others were queued. (Only an extremely slow machine misses this.)
  if (answers.TimesAnswered(0) != 0) {
    ASSERT_TRUE(answers.WaitForAll());
    GTEST_SKIP() << "the first scan ended before the others were queued";
  }
  ASSERT_TRUE(answers.WaitForAll());
  // The warm-up item's batch comes first; the other batches run on several batch threads,
  // so their journal lines may come in either order.
  std::vector<std::string> batches = root.JournalLinesStartingWith("cloud scan ");
  ASSERT_FALSE(batches.empty());
  EXPECT_EQ(batches.front(), "cloud scan 1");
  EXPECT_EQ(std::multiset<std::string>(batches.begin() + 1, batches.end()),
            (std::multiset<std::string>{"cloud scan 5", "cloud scan 5", "cloud scan 2"}));
  // The cloud verdict completes those items: the local engine saw only the first.
  EXPECT_EQ(root.JournalLinesStartingWith("local scan "), std::vector<std::string>{"local scan 1"});
  for (const auto& [index, answer] : answers.InArrivalOrder()) {
    EXPECT_EQ(answers.TimesAnswered(index), 1) << index;
    EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS) << index;
    EXPECT_EQ(answer.detected, index != 0) << index;
    if (index != 0) {
      EXPECT_EQ(answer.virus, "Cloud.EICAR-Test-File") << index;
      EXPECT_EQ(answer.scanner_id, 1u) << index;
    }
  }
}

}  // namespace
