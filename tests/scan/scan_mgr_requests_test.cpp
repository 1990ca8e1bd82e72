// Scan requests through the scan manager against the stand-in engines: synchronous and
// asynchronous answers, engine order, the SDK callback's veto, stops, the limiter and
// shut-down with requests in flight. Every asynchronous request must be answered once.
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "scan/manager/control_state.h"
#include "scan/results/scan_result_helper.h"
#include "scan_mgr_fixture.h"

namespace {

using namespace scan_mgr_testing;

const std::string kSignature = "JZSDK-TEST-SIGNATURE";

CControlState* Control() { return Base::single_instance<CControlState>::instance(); }

// Settings and profile loaded, the control state up with the manager as its observer.
class ScanMgrRequests : public ::testing::Test {
 protected:
  void Start(const std::map<std::string, std::string>& settings = {}, int local_delay_ms = 0) {
    LoadSettings(settings);
    WriteStandardProfile(local_delay_ms);
    ASSERT_TRUE(Control()->Init());
    ASSERT_TRUE(Manager()->Init());
    Control()->AddObserver(Manager());
    started_ = true;
  }
  void TearDown() override {
    if (!started_) return;
    Control()->Uninit();
    Manager()->SetSDKCallBack(nullptr);
    Manager()->Uninit();
  }
  std::string WriteSample(const std::string& name, const std::string& bytes) {
    std::string path = Conf(name);
    WriteFile(path, bytes);
    return path;
  }

  bool started_ = false;
};

// Counts the items announced with event 2 and, when told to, vetoes them (answer 1).
class ItemCallback : public ISDKMainCallback {
 public:
  explicit ItemCallback(bool veto) : veto_(veto) {}
  int OnEvent(unsigned event, uint64_t, uint64_t) override {
    if (event != JZ_EVENT_ITEM_QUEUED) return 0;
    ++items;
    return veto_ ? 1 : 0;
  }
  std::atomic<int> items{0};

 private:
  const bool veto_;
};

TEST_F(ScanMgrRequests, SyncRequestsAnswerTheVerdictOrTheRefusal) {
  Start();
  std::string eicar = WriteSample("eicar.txt", kEicar);
  std::string clean = WriteSample("clean.txt", "nothing to see here");
  std::string signed_file = WriteSample("signed.bin", "head " + kSignature + " tail");
  struct Case {
    std::function<IJzResult*()> request;
    long status;
    bool detected;
    std::string path;
  };
  IJzScanInfo stream{JZ_SCAN_STREAM, 0, {nullptr}, 0};
  IJzScanInfo unknown{7, 0, {nullptr}, 0};
  IJzScanInfo process{JZ_SCAN_PROCESS, 0, {nullptr}, 0};
  // No process has id 0: refused before anything is read.
  process.target.pid = 0;
  IJzScanInfo buffer{JZ_SCAN_BUFFER, 0, {nullptr}, 0};
  buffer.target.buffer = kEicar.data();
  buffer.length = kEicar.size();
  std::vector<Case> cases = {
      {[&] { return Manager()->SyncScanFile(eicar.c_str()); }, 0, true, eicar},
      {[&] { return Manager()->SyncScanFile(clean.c_str()); }, 0, false, clean},
      {[&] { return Manager()->SyncScanFile(signed_file.c_str()); }, 0, true, signed_file},
      {[&] { return Manager()->SyncScanMem(kEicar.data(), kEicar.size()); }, 0, true, "Mem"},
      {[&] { return Manager()->SyncScan(&buffer); }, 0, true, "Mem"},
      // A buffer that is not there never becomes a scan of a file named "Mem".
      {[&] { return Manager()->SyncScanMem(nullptr, 10); }, 1, false, "mem"},
      {[&] { return Manager()->SyncScanMem(kEicar.data(), 0); }, 1, false, "mem"},
      {[&] { return Manager()->SyncScanFile(""); }, 1, false, ""},
      {[&] { return Manager()->SyncScan(&stream); }, 3, false, "stream type"},
      {[&] { return Manager()->SyncScan(&unknown); }, 3, false, "scan info"},
      {[&] { return Manager()->SyncScan(&process); }, 1, false, ""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SyncAnswer answer = Take(cases[i].request());
    EXPECT_EQ(answer.status, cases[i].status) << i;
    EXPECT_EQ(answer.detected, cases[i].detected) << i;
    EXPECT_EQ(answer.path, cases[i].path) << i;
  }
}

TEST_F(ScanMgrRequests, SyncItemsRunBothEnginesInlineCloudFirst) {
  Start();
  std::string clean = WriteSample("clean.txt", "nothing to see here");
  SyncAnswer answer = Take(Manager()->SyncScanFile(clean.c_str()));
  EXPECT_EQ(answer.status, 0);
  std::vector<std::string> scans;
  for (const auto& line : JournalLines()) {
    if (line.find(" scan ") != std::string::npos) scans.push_back(line);
  }
  EXPECT_EQ(scans, (std::vector<std::string>{"cloud scan 1", "local scan 1"}));
}

TEST_F(ScanMgrRequests, AsyncRequestsAreEachAnsweredOnce) {
  Start({{"max_batchquery_limit", "5"}});
  std::string eicar = WriteSample("eicar.txt", kEicar);
  std::string clean = WriteSample("clean.txt", "nothing to see here");
  std::string signed_file = WriteSample("signed.bin", "head " + kSignature + " tail");
  Answers answers;
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    Manager()->ASyncScanFile(eicar.c_str(), answers.Callback());
    Manager()->ASyncScanFile(clean.c_str(), answers.Callback());
    Manager()->ASyncScanFile(signed_file.c_str(), answers.Callback());
    Manager()->ASyncScanMem(kSignature.data(), kSignature.size(), answers.Callback());
    Manager()->ASyncScanMem(nullptr, 0, answers.Callback());
  }
  ASSERT_TRUE(answers.WaitFor(5 * kRounds));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a second answer would show
  std::vector<Answers::Answer> got = answers.Get();
  ASSERT_EQ(got.size(), 5u * kRounds);
  std::map<std::string, int> detected, clean_answers, failed;
  for (const auto& answer : got) {
    if (answer.status != 0) {
      ++failed[answer.path];
    } else if (answer.detected) {
      ++detected[answer.path];
    } else {
      ++clean_answers[answer.path];
    }
  }
  EXPECT_EQ(detected[eicar], kRounds);
  EXPECT_EQ(detected[signed_file], kRounds);
  EXPECT_EQ(detected["Mem"], kRounds);
  EXPECT_EQ(clean_answers[clean], kRounds);
  EXPECT_EQ(failed["mem"], kRounds);
  // Cloud steps go in batches of at most five.
  int batched = 0;
  for (const auto& line : JournalLines()) {
    if (line.rfind("cloud scan ", 0) == 0) {
      int count = std::stoi(line.substr(11));
      EXPECT_LE(count, 5);
      batched += count;
    }
  }
  EXPECT_EQ(batched, 4 * kRounds);
}

TEST_F(ScanMgrRequests, ACloudDetectionCompletesWithoutTheLocalEngine) {
  Start();
  std::string eicar = WriteSample("eicar.txt", kEicar);
  Answers answers;
  Manager()->ASyncScanFile(eicar.c_str(), answers.Callback());
  ASSERT_TRUE(answers.WaitFor(1));
  EXPECT_TRUE(answers.Get()[0].detected);
  EXPECT_EQ(answers.Get()[0].virus, "Cloud.EICAR-Test-File");
  EXPECT_FALSE(Contains(JournalLines(), "local scan 1"));
}

TEST_F(ScanMgrRequests, TheSdkCallbackVetoDropsItemsWithStatus6) {
  Start();
  ItemCallback veto(true);
  Manager()->SetSDKCallBack(&veto);
  std::string eicar = WriteSample("eicar.txt", kEicar);
  EXPECT_EQ(Take(Manager()->SyncScanFile(eicar.c_str())).status, 6);
  EXPECT_EQ(Take(Manager()->SyncScanMem(kEicar.data(), kEicar.size())).status, 6);
  Answers answers;
  Manager()->ASyncScanFile(eicar.c_str(), answers.Callback());
  ASSERT_TRUE(answers.WaitFor(1));
  EXPECT_EQ(answers.Get()[0].status, 6);
  EXPECT_EQ(veto.items.load(), 3);
  EXPECT_FALSE(Contains(JournalLines(), "local scan 1"));
}

// The host sets its SDK callback on one thread while requests on others read it (a data
// race for ThreadSanitizer unless the manager's copy is atomic). Every item is announced to
// whichever callback was set when it was built, and none is vetoed.
TEST_F(ScanMgrRequests, TheSdkCallbackMayChangeWhileRequestsAreBuilt) {
  Start({{"use_yak", "0"}});
  ItemCallback first(false);
  ItemCallback second(false);
  std::atomic<bool> done{false};
  std::thread setter([&] {
    for (int i = 0; !done; ++i) {
      ISDKMainCallback* callbacks[] = {&first, &second, nullptr};
      Manager()->SetSDKCallBack(callbacks[i % 3]);
    }
  });
  constexpr int kRequests = 200;
  int answered = 0;
  for (int i = 0; i < kRequests; ++i) {
    answered += Take(Manager()->SyncScanMem(kEicar.data(), kEicar.size())).status == 0 ? 1 : 0;
  }
  done = true;
  setter.join();
  EXPECT_EQ(answered, kRequests);
  EXPECT_LE(first.items + second.items, kRequests);
}

TEST_F(ScanMgrRequests, StopAnswersWorkInFlightWith5AndResumeScansAgain) {
  Start({{"workerthread", "1"}}, 300);
  ItemCallback announced(false);
  std::string clean = WriteSample("clean.txt", "nothing to see here");
  Answers answers;
  constexpr int kRequests = 6;
  for (int i = 0; i < kRequests; ++i) Manager()->ASyncScanFile(clean.c_str(), answers.Callback());
  Control()->SetState(JZ_CONTROL_STOPPED);
  Manager()->SetSDKCallBack(&announced);
  Manager()->ASyncScanFile(clean.c_str(), answers.Callback());
  EXPECT_EQ(Take(Manager()->SyncScanFile(clean.c_str())).status, 5);
  ASSERT_TRUE(answers.WaitFor(kRequests + 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  std::vector<Answers::Answer> got = answers.Get();
  ASSERT_EQ(got.size(), static_cast<size_t>(kRequests + 1));
  int stopped = 0;
  for (const auto& answer : got) {
    EXPECT_TRUE(answer.status == 0 || answer.status == 5) << answer.status;
    if (answer.status == 5) ++stopped;
  }
  // The local engine takes 300 ms an item on one thread: most were still queued.
  EXPECT_GE(stopped, kRequests - 1);
  // A stopped asynchronous request is answered before anything is built; the synchronous
  // one announces its item and is stopped at its first step.
  EXPECT_EQ(announced.items.load(), 1);
  Manager()->SetSDKCallBack(nullptr);
  Control()->SetState(JZ_CONTROL_SCANNING);
  Answers after;
  Manager()->ASyncScanMem(kSignature.data(), kSignature.size(), after.Callback());
  ASSERT_TRUE(after.WaitFor(1));
  EXPECT_EQ(after.Get()[0].status, 0);
  EXPECT_TRUE(after.Get()[0].detected);
}

TEST_F(ScanMgrRequests, TheLimiterHoldsTheHostWhileTheLimitIsInFlight) {
  // One scan thread and slow scans: without the limiter all three calls would return at
  // once, long before the second scan could begin.
  Start({{"max_scantasklimit", "1"}, {"usecloudquery", "0"}, {"workerthread", "1"}}, 500);
  Answers answers;
  for (int i = 0; i < 3; ++i) {
    Manager()->ASyncScanMem(kSignature.data(), kSignature.size(), answers.Callback());
  }
  // The third call got its slot only when the second request had been scanned.
  std::vector<std::string> lines = JournalLines();
  EXPECT_GE(std::count(lines.begin(), lines.end(), "local scan 1"), 2);
  ASSERT_TRUE(answers.WaitFor(3));
  // Slots come back: a further request gets through too.
  Manager()->ASyncScanMem(kSignature.data(), kSignature.size(), answers.Callback());
  ASSERT_TRUE(answers.WaitFor(4));
  for (const auto& answer : answers.Get()) EXPECT_TRUE(answer.detected);
}

TEST_F(ScanMgrRequests, ShutDownAnswersEveryRequestInFlight) {
  Start({{"workerthread", "1"}}, 200);
  std::string clean = WriteSample("clean.txt", "nothing to see here");
  Answers answers;
  constexpr int kRequests = 5;
  for (int i = 0; i < kRequests; ++i) Manager()->ASyncScanFile(clean.c_str(), answers.Callback());
  Control()->Uninit();
  Manager()->Uninit();
  started_ = false;
  ASSERT_TRUE(answers.WaitFor(kRequests));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(answers.Count(), static_cast<size_t>(kRequests));
  for (const auto& answer : answers.Get()) {
    EXPECT_TRUE(answer.status == 0 || answer.status == 5) << answer.status;
  }
  // The manager sets up again after a shut-down.
  LoadSettings();
  WriteStandardProfile();
  ASSERT_TRUE(Manager()->Init());
  EXPECT_EQ(Manager()->GetEngineIds(), (std::vector<unsigned>{1, 2}));
  Answers again;
  Manager()->ASyncScanMem(kEicar.data(), kEicar.size(), again.Callback());
  ASSERT_TRUE(again.WaitFor(1));
  EXPECT_TRUE(again.Get()[0].detected);
  Manager()->Uninit();
}

TEST_F(ScanMgrRequests, ACompletionWithoutEntryReleasesTheResult) {
  Start();
  IJzResult* result = Base::single_instance<CScanResultHelper>::instance()->MakeErrorResult("x", 5);
  ASSERT_NE(result, nullptr);
  int unrelated = 0;
  // Leak checking under the sanitizers shows a result that is not released.
  Manager()->OnScanComplete(reinterpret_cast<IJZScanItem*>(&unrelated), result);
}

}  // namespace
