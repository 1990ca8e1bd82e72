// Process requests through the SDK root, with the reader PROCESS_VM_READV ("0" ptrace, "1"
// process_vm_readv) chosen: one executable per reader, as the reader is chosen once per
// process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pipeline_root.h"
#include "process_answers.h"
#include "procmem_probe.h"
#include "target_process.h"

namespace {

using e2e::ProcessAnswer;
using procmem_test::TargetProcess;

constexpr bool kUsesPtrace = std::string_view(PROCESS_VM_READV) == "0";

class ProcessScanTest : public e2e::PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    const std::string refusal =
        kUsesPtrace ? procmem_test::PtraceRefusal() : procmem_test::VmReadRefusal();
    if (!refusal.empty()) GTEST_SKIP() << refusal;
    Start({{"use_process_vm_readv", PROCESS_VM_READV}});
  }

  static std::string TargetImage() {
    return std::filesystem::canonical(PROCMEM_TARGET_PATH).string();
  }
};

TEST_F(ProcessScanTest, AMarkedTargetIsDetectedSyncAndAsyncWithItsPidAndModule) {
  const std::string mapped = root.WriteSample("mapped module.bin", e2e::kEicar);
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string module;
  };
  const std::vector<Case> cases = {
      {"anonymous marker", {"--marker"}, "mem_block"},
      {"mapped file", {"--map", mapped}, mapped},
  };
  for (const Case& c : cases) {
    TargetProcess target;
    ASSERT_TRUE(target.Start(c.options)) << c.name;
    for (const bool sync : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (sync ? " sync" : " async"));
      const ProcessAnswer answer =
          sync ? e2e::SyncScanProcess(lib, target.pid()) : e2e::ASyncScanProcess(lib, target.pid());
      ASSERT_TRUE(answer.present);
      EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS);
      EXPECT_TRUE(answer.detected);
      EXPECT_EQ(answer.path, TargetImage());
      EXPECT_EQ(answer.pid, target.pid());
      EXPECT_EQ(answer.module, c.module);
    }
  }
}

TEST_F(ProcessScanTest, ACleanTargetIsSafeWithItsPidOnly) {
  TargetProcess target;
  ASSERT_TRUE(target.Start({}));
  for (const bool sync : {true, false}) {
    SCOPED_TRACE(sync ? "sync" : "async");
    const ProcessAnswer answer =
        sync ? e2e::SyncScanProcess(lib, target.pid()) : e2e::ASyncScanProcess(lib, target.pid());
    ASSERT_TRUE(answer.present);
    EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS);
    EXPECT_FALSE(answer.detected);
    EXPECT_EQ(answer.pid, target.pid());
    EXPECT_EQ(answer.module, std::nullopt);
  }
}

// The image name keeps bytes that are not UTF-8 on its way into the record.
TEST_F(ProcessScanTest, AnImageNameThatIsNotUtf8SurvivesIntoTheRecord) {
  const std::string program = root.path() + "target-\xff\xfe";
  std::filesystem::copy_file(PROCMEM_TARGET_PATH, program,
                             std::filesystem::copy_options::overwrite_existing);
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker"}, program));
  const ProcessAnswer answer = e2e::SyncScanProcess(lib, target.pid());
  EXPECT_TRUE(answer.detected);
  EXPECT_EQ(answer.path, std::filesystem::canonical(program).string());
}

// A process that could not be looked at is never answered as safe.
TEST_F(ProcessScanTest, PidsNoProcessHasAnswerFailed) {
  const std::vector<std::pair<const char*, uint64_t>> pids = {
      {"gone", static_cast<uint64_t>(procmem_test::GonePid())},
      {"zero", 0},
      {"2^32+1", (1ull << 32) + 1}};
  for (const auto& [name, pid] : pids) {
    for (const bool sync : {true, false}) {
      SCOPED_TRACE(std::string(name) + (sync ? " sync" : " async"));
      const ProcessAnswer answer =
          sync ? e2e::SyncScanProcess(lib, pid) : e2e::ASyncScanProcess(lib, pid);
      ASSERT_TRUE(answer.present);
      EXPECT_EQ(answer.status, JZ_STATUS_FAILED);
      EXPECT_FALSE(answer.detected);
    }
  }
}

// A process the test already traces: the ptrace reader cannot attach to it and answers
// failed, never safe; process_vm_readv reads it as any other.
TEST_F(ProcessScanTest, ATracedTargetIsFailedUnderPtraceAndReadByProcessVmReadv) {
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker"}));
  ASSERT_EQ(ptrace(PTRACE_SEIZE, target.pid(), nullptr, nullptr), 0);
  const ProcessAnswer answer = e2e::SyncScanProcess(lib, target.pid());
  EXPECT_EQ(answer.status, kUsesPtrace ? JZ_STATUS_FAILED : JZ_STATUS_SUCCESS);
  EXPECT_EQ(answer.detected, !kUsesPtrace);
  // The target's end ends the trace.
}

// The host's own process: the ptrace reader cannot attach to it, says so on standard
// output and answers failed; process_vm_readv reads it as any other.
TEST_F(ProcessScanTest, TheHostsOwnPidIsFailedUnderPtrace) {
  for (const bool sync : {true, false}) {
    SCOPED_TRACE(sync ? "sync" : "async");
    testing::internal::CaptureStdout();
    const uint64_t own = static_cast<uint64_t>(getpid());
    const ProcessAnswer answer =
        sync ? e2e::SyncScanProcess(lib, own) : e2e::ASyncScanProcess(lib, own);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answer.present);
    EXPECT_EQ(answer.status, kUsesPtrace ? JZ_STATUS_FAILED : JZ_STATUS_SUCCESS);
    EXPECT_EQ(answer.pid, static_cast<int64_t>(own));
    EXPECT_EQ(out.find("attch failed ") != std::string::npos, kUsesPtrace) << out;
  }
}

TEST_F(ProcessScanTest, UnderAStopAsyncAnswersFiveAndSyncStillScans) {
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker"}));
  // A file scan first: it leaves the manager's control state on the pooled instance of the
  // local engine that the process scan borrows after it.
  const std::string sample = root.WriteSample("clean sample.txt", "nothing to find here");
  const e2e::Answer file = e2e::ReadAnswer(lib.SyncScanFileA(sample.c_str(), nullptr));
  ASSERT_EQ(file.status, JZ_STATUS_SUCCESS);
  lib.SetControlState(JZ_CONTROL_STOPPED);
  const ProcessAnswer async = e2e::ASyncScanProcess(lib, target.pid());
  EXPECT_EQ(async.status, JZ_STATUS_USER_STOPPED);
  EXPECT_FALSE(async.detected);
  const ProcessAnswer sync = e2e::SyncScanProcess(lib, target.pid());
  EXPECT_EQ(sync.status, JZ_STATUS_SUCCESS);
  EXPECT_TRUE(sync.detected);
  // The stand-in forgets an instance's properties when it is given back; an engine need
  // not. So every scan call, the process scan's too, comes with a control state of its own.
  EXPECT_EQ(root.JournalLinesStartingWith("local property JzControlState=").size(),
            root.JournalLinesStartingWith("local scan ").size());
}

// A process has no file to repair or delete: handling its detected record is taken and
// fails (handle status 1282), leaving the image file as it was and the target running.
TEST_F(ProcessScanTest, HandlingADetectedProcessRecordFailsAndTouchesNoFile) {
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker"}));
  ASSERT_EQ(lib.GetInstance(&e2e::kHandleId), 0);
  ASSERT_EQ(lib.Init(&e2e::kHandleId, nullptr), 0);
  IJzScanInfo request = e2e::ProcessRequest(static_cast<uint64_t>(target.pid()));
  ScanResultRecord* record = lib.SyncScanStream(&request);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->detected);
  const auto image_size = std::filesystem::file_size(TargetImage());
  const auto image_time = std::filesystem::last_write_time(TargetImage());
  EXPECT_EQ(lib.SyncHandle(record), JZ_STATUS_SUCCESS);
  EXPECT_EQ(record->handleStatus, JZ_STATUS_HANDLE_FAILED);
  EXPECT_EQ(std::filesystem::file_size(TargetImage()), image_size);
  EXPECT_EQ(std::filesystem::last_write_time(TargetImage()), image_time);
  EXPECT_EQ(kill(target.pid(), 0), 0);
  record->Free(record);
  lib.Release(&e2e::kHandleId);  // before the engine whose local engine it borrows
}

// Release answers every request still queued or running, each once.
TEST_F(ProcessScanTest, RequestsInFlightAtReleaseAreEachAnsweredOnce) {
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker"}));
  constexpr int kRequests = 6;
  std::vector<std::atomic<int>> answers(kRequests);
  std::vector<std::atomic<long>> statuses(kRequests);
  struct Ticket {
    std::atomic<int>* answers;
    std::atomic<long>* status;
  };
  std::vector<Ticket> tickets;
  for (int i = 0; i < kRequests; ++i) tickets.push_back({&answers[i], &statuses[i]});
  IJzScanInfo request = e2e::ProcessRequest(static_cast<uint64_t>(target.pid()));
  for (Ticket& ticket : tickets) {
    lib.ASyncScanStream(
        &request,
        [](ScanResultRecord* record, void* user) {
          auto* answered = static_cast<Ticket*>(user);
          answered->status->store(record != nullptr ? record->errorCode : -2);
          if (record != nullptr) record->Free(record);
          answered->answers->fetch_add(1);
        },
        &ticket);
  }
  lib.Release(&e2e::kScanEngineId);
  const auto give_up = std::chrono::steady_clock::now() + testing_support::kGenerousWait;
  auto all_answered = [&] {
    for (const auto& count : answers)
      if (count == 0) return false;
    return true;
  };
  while (!all_answered() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // room for a second answer
  for (int i = 0; i < kRequests; ++i) {
    EXPECT_EQ(answers[i], 1) << i;
    EXPECT_TRUE(statuses[i] == JZ_STATUS_SUCCESS || statuses[i] == JZ_STATUS_USER_STOPPED)
        << i << ": " << statuses[i];
  }
  Start({{"use_process_vm_readv", PROCESS_VM_READV}});  // for the fixture's own Release
}

}  // namespace
