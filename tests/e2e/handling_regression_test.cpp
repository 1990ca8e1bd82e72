// Handling through libjzsdk.so where requests meet one another or the end of what they
// use: one record handled again and twice at once, Release of the handling object or of the
// scan engine while handling is in flight, a private handling object released beside the
// process-wide one, and every allocation of a request failing in turn. The local engine is
// slowed with "handle_delay_ms" where a request must be caught in flight, and its journal
// ("local property ..." as each property comes, "local handle <path> <outcome>" once each
// handling call is done) gives the order of events; waits are bounded only against a hang.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bounded_call.h"
#include "handling_pipeline_test.h"
#include "jzscan_run.h"
#include "pipeline_root.h"
#include "pool_blocks.h"
#include "pool_failure.h"
#include "scan_answers.h"
#include "scan_entries.h"

namespace {

using e2e::Answer;
using e2e::AsyncRequests;

using e2e::kCutFile;
const std::string kCutClean = "before--after\n";
// The local engine's handling slowed long enough for a test to make its next calls while a
// handling call sleeps in it.
constexpr e2e::EngineDelays kSlowHandling{0, 0, 1000};

// Journal lines: the by-path mark set, the last property a result's handling is given
// before the engine's handling call, and the start of that call's own line.
const std::string kByPathOn = "local property JzSetHandlleByPath=1";
const std::string kLastResultProperty = "local property JzSetPackageContinue=";
const std::string kHandleLine = "local handle ";

// Waits until thread `tid` of this process sleeps in a futex wait (a lock or a condition
// variable); false when the generous limit passed first or the kernel does not tell.
bool WaitUntilBlocked(pid_t tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
  const auto give_up = std::chrono::steady_clock::now() + testing_support::kGenerousWait;
  while (std::chrono::steady_clock::now() < give_up) {
    if (e2e::ReadWholeFile(path).rfind(std::to_string(SYS_futex) + " ", 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

class HandlingRegressionTest : public e2e::HandlingPipelineTest {
 protected:
  // The record of a scan of a new file `name` holding `bytes`; the journal starts empty
  // after it.
  ScanResultRecord* ScannedRecord(const std::string& name, const std::string& bytes) {
    ScanResultRecord* record = lib.SyncScanFileA(root.WriteSample(name, bytes).c_str(), nullptr);
    EXPECT_NE(record, nullptr);
    EXPECT_NE(record != nullptr ? record->detected : 0, 0);
    root.ClearJournal();
    return record;
  }

  // Waits until the journal holds `count` lines starting with `prefix`.
  bool WaitForJournalLines(const std::string& prefix, size_t count) {
    return root.WaitForJournal([&](const std::vector<std::string>& lines) {
      size_t found = 0;
      for (const std::string& line : lines) found += line.rfind(prefix, 0) == 0 ? 1 : 0;
      return found >= count;
    });
  }
  std::vector<std::string> HandleLines() const {
    return root.JournalLinesStartingWith(kHandleLine);
  }
};

// A record handled synchronously can be handled again asynchronously: the second request is
// answered, and the engine, finding the file changed since the scan, refuses to touch it.
TEST_F(HandlingRegressionTest, ARecordHandledSynchronouslyIsAnsweredWhenHandledAsynchronously) {
  StartBoth({});
  ScanResultRecord* record = ScannedRecord("sync-then-async.txt", kCutFile);
  ASSERT_NE(record, nullptr);
  const std::string path = record->filePath;
  EXPECT_EQ(lib.SyncHandle(record), 0);
  EXPECT_EQ(record->handleStatus, JZ_STATUS_HANDLE_SUCCESS);
  EXPECT_EQ(e2e::ReadWholeFile(path), kCutClean);

  AsyncRequests answers(1);
  lib.ASyncHandle(record, AsyncRequests::DeliverKept, answers.User(0));
  ASSERT_TRUE(answers.WaitForAll());
  EXPECT_EQ(answers.InArrivalOrder()[0].second.handle_status, JZ_STATUS_HANDLE_FAILED);
  EXPECT_EQ(record->handleStatus, JZ_STATUS_HANDLE_FAILED);
  EXPECT_EQ(e2e::ReadWholeFile(path), kCutClean);
  const std::vector<std::string> handled = HandleLines();
  ASSERT_EQ(handled.size(), 2u);
  EXPECT_EQ(handled[0], kHandleLine + path + " repaired");
  EXPECT_EQ(handled[1].rfind(kHandleLine + path + " refused ", 0), 0u) << handled[1];

  lib.Release(&e2e::kHandleId);  // every answer still on its way has come
  EXPECT_EQ(answers.TimesAnswered(0), 1);
  record->Free(record);
}

// A second ASyncHandle of a record whose handling is in flight joins it: the engine handles
// the file once, both requests are answered in the order they were made, and the joined one
// took no slot, so a third still passes a limit of one request in flight.
TEST_F(HandlingRegressionTest, TwoRequestsOfOneRecordInFlightShareOneHandling) {
  StartBoth({{"max_handletasklimit", "1"}}, kSlowHandling);
  ScanResultRecord* record = ScannedRecord("twice.txt", kCutFile);
  ASSERT_NE(record, nullptr);
  const std::string path = record->filePath;
  AsyncRequests joined(2);
  lib.ASyncHandle(record, AsyncRequests::DeliverKept, joined.User(0));
  ASSERT_TRUE(WaitForJournalLines(kLastResultProperty, 1));
  lib.ASyncHandle(record, AsyncRequests::DeliverKept, joined.User(1));
  ASSERT_TRUE(HandleLines().empty()) << "the first handling ended before the second request";
  ASSERT_TRUE(joined.WaitForAll());
  const auto arrivals = joined.InArrivalOrder();
  ASSERT_EQ(arrivals.size(), 2u);
  for (int index = 0; index < 2; ++index) {
    EXPECT_EQ(arrivals[index].first, index);
    EXPECT_EQ(arrivals[index].second.handle_status, JZ_STATUS_HANDLE_SUCCESS);
  }
  EXPECT_EQ(HandleLines(), std::vector<std::string>{kHandleLine + path + " repaired"});
  EXPECT_EQ(e2e::ReadWholeFile(path), kCutClean);

  AsyncRequests third(1);
  e2e::ReturnsInTime<int>(
      "a third ASyncHandle under a limit of 1",
      [&] {
        lib.ASyncHandle(record, AsyncRequests::DeliverKept, third.User(0));
        return 0;
      },
      [&] { lib.Release(&e2e::kHandleId); });
  ASSERT_TRUE(third.WaitForAll());
  // It finds the file repaired already: not the one scanned.
  EXPECT_EQ(third.InArrivalOrder()[0].second.handle_status, JZ_STATUS_HANDLE_FAILED);
  EXPECT_EQ(HandleLines().size(), 2u);
  lib.Release(&e2e::kHandleId);
  for (int index = 0; index < 2; ++index) EXPECT_EQ(joined.TimesAnswered(index), 1) << index;
  EXPECT_EQ(third.TimesAnswered(0), 1);
  record->Free(record);
}

// Release while one request runs, one is queued behind it (one handling thread) and a host
// waits for a slot (a limit of two): each is answered once, the running one as handled, the
// others with status 2 and their files untouched; a new handling object then works.
TEST_F(HandlingRegressionTest, ReleaseAnswersEveryRequestOnceAndANewObjectHandles) {
  StartBoth({{"handlerthread", "1"}, {"max_handletasklimit", "2"}}, kSlowHandling);
  const std::string running = root.WriteSample("running.txt", kCutFile);
  const std::string queued = root.WriteSample("queued.txt", kCutFile);
  const std::string waiting = root.WriteSample("waiting.txt", kCutFile);
  AsyncRequests answers(3);
  lib.ASyncHandleFileA(running.c_str(), AsyncRequests::Deliver, answers.User(0));
  ASSERT_TRUE(WaitForJournalLines(kByPathOn, 1));
  lib.ASyncHandleFileA(queued.c_str(), AsyncRequests::Deliver, answers.User(1));
  std::promise<pid_t> waiting_thread;
  std::thread host([&] {
    waiting_thread.set_value(static_cast<pid_t>(syscall(SYS_gettid)));
    lib.ASyncHandleFileA(waiting.c_str(), AsyncRequests::Deliver, answers.User(2));
  });
  const bool blocked = WaitUntilBlocked(waiting_thread.get_future().get());
  EXPECT_TRUE(blocked) << "the third request never waited";
  EXPECT_TRUE(HandleLines().empty()) << "the running request ended before Release";
  lib.Release(&e2e::kHandleId);
  host.join();

  ASSERT_TRUE(answers.WaitForAll());
  std::map<int, Answer> by_request;
  for (const auto& [index, answer] : answers.InArrivalOrder()) by_request[index] = answer;
  for (int index = 0; index < 3; ++index) EXPECT_EQ(answers.TimesAnswered(index), 1) << index;
  EXPECT_EQ(by_request[0].status, JZ_STATUS_SUCCESS);
  EXPECT_EQ(by_request[0].handle_status, JZ_STATUS_HANDLE_SUCCESS);
  EXPECT_EQ(by_request[0].path, running);
  EXPECT_EQ(e2e::ReadWholeFile(running), kCutClean);
  const std::string left[] = {queued, waiting};
  for (int index = 1; index < 3; ++index) {
    SCOPED_TRACE(left[index - 1]);
    EXPECT_EQ(by_request[index].status, JZ_STATUS_INIT_FAILURE);
    EXPECT_EQ(by_request[index].path, left[index - 1]);
    EXPECT_EQ(e2e::ReadWholeFile(left[index - 1]), kCutFile);
  }
  EXPECT_EQ(HandleLines(), std::vector<std::string>{kHandleLine + running + " repaired"});

  // A fresh object: its limiter has free slots again.
  ASSERT_EQ(lib.GetInstance(&e2e::kHandleId), 0);
  ASSERT_EQ(lib.Init(&e2e::kHandleId, nullptr), 0);
  const Answer again = e2e::AwaitOne([&](AsyncRequests& r) {
    lib.ASyncHandleFileA(queued.c_str(), AsyncRequests::Deliver, r.User(0));
  });
  EXPECT_EQ(again.handle_status, JZ_STATUS_HANDLE_SUCCESS);
  EXPECT_EQ(e2e::ReadWholeFile(queued), kCutClean);
}

// The scan engine released, against the header's order, while a handling call is in the
// local engine: the release waits for the instance to come back, the handling ends as
// handled, and handling afterwards fails (1282) without touching a file.
TEST_F(HandlingRegressionTest, TheEngineReleasedFirstMidHandlingLeavesLaterHandlingFailing) {
  StartBoth({}, kSlowHandling);
  ScanResultRecord* record = ScannedRecord("scanned-before.com", e2e::kEicar);
  ASSERT_NE(record, nullptr);
  const std::string in_flight = root.WriteSample("in-flight.txt", kCutFile);
  AsyncRequests answers(2);
  lib.ASyncHandleFileA(in_flight.c_str(), AsyncRequests::Deliver, answers.User(0));
  ASSERT_TRUE(WaitForJournalLines(kByPathOn, 1));
  lib.Release(&e2e::kScanEngineId);
  EXPECT_EQ(HandleLines(), std::vector<std::string>{kHandleLine + in_flight + " repaired"});

  const std::string after = root.WriteSample("after-release.com", e2e::kEicar);
  const Answer by_path = e2e::ReadAnswer(lib.SyncHandleFileA(after.c_str()));
  EXPECT_EQ(by_path.handle_status, JZ_STATUS_HANDLE_FAILED);
  EXPECT_EQ(lib.SyncHandle(record), 0);
  EXPECT_EQ(record->handleStatus, JZ_STATUS_HANDLE_FAILED);
  lib.ASyncHandle(record, AsyncRequests::DeliverKept, answers.User(1));
  ASSERT_TRUE(answers.WaitForAll());
  std::map<int, Answer> by_request;
  for (const auto& [index, answer] : answers.InArrivalOrder()) by_request[index] = answer;
  EXPECT_EQ(by_request[0].handle_status, JZ_STATUS_HANDLE_SUCCESS);
  EXPECT_EQ(by_request[1].handle_status, JZ_STATUS_HANDLE_FAILED);
  EXPECT_EQ(e2e::ReadWholeFile(in_flight), kCutClean);
  EXPECT_EQ(e2e::ReadWholeFile(after), e2e::kEicar);
  EXPECT_EQ(e2e::ReadWholeFile(record->filePath), e2e::kEicar);
  lib.Release(&e2e::kHandleId);
  for (int index = 0; index < 2; ++index) EXPECT_EQ(answers.TimesAnswered(index), 1) << index;
  record->Free(record);
}

// A private handling object released while the process-wide one has a request running and
// one queued behind it: the shared task manager keeps going, both are handled, and a later
// request is too.
TEST_F(HandlingRegressionTest, APrivateObjectReleasedBesideTheProcessWideOneStopsNothing) {
  StartBoth({{"handlerthread", "1"}}, kSlowHandling);
  void* out = nullptr;
  ASSERT_EQ(lib.CreateInstance(&e2e::kHandleExId, &out), 0);
  auto* private_object = static_cast<IJzHandleEx*>(out);
  ASSERT_EQ(private_object->Init(), 0);
  const std::string paths[] = {root.WriteSample("beside-1.txt", kCutFile),
                               root.WriteSample("beside-2.txt", kCutFile),
                               root.WriteSample("beside-3.txt", kCutFile)};
  AsyncRequests in_flight(2);
  lib.ASyncHandleFileA(paths[0].c_str(), AsyncRequests::Deliver, in_flight.User(0));
  ASSERT_TRUE(WaitForJournalLines(kByPathOn, 1));
  lib.ASyncHandleFileA(paths[1].c_str(), AsyncRequests::Deliver, in_flight.User(1));
  EXPECT_TRUE(HandleLines().empty()) << "the first request ended before the release";
  private_object->Release();
  ASSERT_TRUE(in_flight.WaitForAll());
  std::vector<Answer> answers;
  for (const auto& arrival : in_flight.InArrivalOrder()) answers.push_back(arrival.second);
  answers.push_back(e2e::AwaitOne([&](AsyncRequests& r) {
    lib.ASyncHandleFileA(paths[2].c_str(), AsyncRequests::Deliver, r.User(0));
  }));
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.path);
    EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS);
    EXPECT_EQ(answer.handle_status, JZ_STATUS_HANDLE_SUCCESS);
  }
  for (const std::string& path : paths) EXPECT_EQ(e2e::ReadWholeFile(path), kCutClean) << path;
}

// The journal of one handling by path and one by result: the properties in their order, the
// by-path mark "1" around the handling call only and set back to "0" after it, and none for
// a result.
TEST_F(HandlingRegressionTest, PropertiesComeInTheirOrderAndMarkHandlingByPathAroundTheCall) {
  StartBoth({{"package_found_virus_continue", "1"}});
  const std::string by_path = root.WriteSample("journal-path.txt", kCutFile);
  root.ClearJournal();
  const Answer path_answer = e2e::ReadAnswer(lib.SyncHandleFileA(by_path.c_str()));
  EXPECT_EQ(path_answer.handle_status, JZ_STATUS_HANDLE_SUCCESS);
  // Every handling call is given these first, in this order.
  const std::vector<std::string> properties = {"local property JzSetFileTypeJudgePtr=set",
                                               "local property JzSetOnlyRepair=0",
                                               "local property JzSetPackageContinue=1"};
  std::vector<std::string> expected = properties;
  expected.insert(expected.end(), {kByPathOn, kHandleLine + by_path + " repaired",
                                   "local property JzSetHandlleByPath=0"});
  EXPECT_EQ(root.JournalLinesStartingWith("local "), expected);

  ScanResultRecord* record = ScannedRecord("journal-result.txt", kCutFile);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(lib.SyncHandle(record), 0);
  EXPECT_EQ(record->handleStatus, JZ_STATUS_HANDLE_SUCCESS);
  expected = properties;
  expected.push_back(kHandleLine + record->filePath + " repaired");
  EXPECT_EQ(root.JournalLinesStartingWith("local "), expected);
  record->Free(record);
}

// One asynchronous path handling with the memory pool failing its n-th allocation, for each
// n the request reaches: answered exactly once, soundly (handled, not handled, or status 4,
// or no record where none could be made), a success only with the file gone, and every pool
// block back.
TEST_F(HandlingRegressionTest, APathRequestIsAnsweredOnceWhicheverAllocationFails) {
  e2e::PoolFailure failure;
  e2e::PoolBlocks pool;
  ASSERT_TRUE(failure.Available());
  ASSERT_TRUE(pool.Available());
  // One thread each, and no cloud client, so that nothing else draws from the pool.
  StartBoth({{"handlerthread", "1"}, {"usecloudquery", "0"}});
  const std::string path = root.path() + "oom.com";
  const long outstanding = pool.Outstanding();
  std::vector<std::unique_ptr<AsyncRequests>> requests;
  std::map<std::string, int> outcomes;
  constexpr long kMostAllocations = 10000;
  long n = 1;
  for (; n <= kMostAllocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    root.WriteSample("oom.com", e2e::kEicar);
    requests.push_back(std::make_unique<AsyncRequests>(1));
    failure.FailAt(n);
    lib.ASyncHandleFileA(path.c_str(), AsyncRequests::Deliver, requests.back()->User(0));
    ASSERT_TRUE(requests.back()->WaitForAll());
    EXPECT_TRUE(pool.ComeBackTo(outstanding))
        << pool.Outstanding() << " blocks, not at most " << outstanding;
    const bool unreached = failure.StillArmed();
    failure.FailAt(0);
    const Answer answer = requests.back()->InArrivalOrder()[0].second;
    std::string outcome = "no record";
    if (answer.present && answer.status == JZ_STATUS_SUCCESS) {
      outcome = "handle status " + std::to_string(answer.handle_status);
      EXPECT_TRUE(answer.handle_status == JZ_STATUS_HANDLE_SUCCESS ||
                  answer.handle_status == JZ_STATUS_HANDLE_FAILED)
          << answer.handle_status;
      if (answer.handle_status == JZ_STATUS_HANDLE_SUCCESS) {
        EXPECT_FALSE(std::filesystem::exists(path)) << "handled, yet still there";
      }
    } else if (answer.present) {
      outcome = "status " + std::to_string(answer.status);
      EXPECT_EQ(answer.status, JZ_STATUS_OUT_OF_MEMORY);
    }
    ++outcomes[outcome];
    if (unreached || HasFatalFailure()) break;
  }
  EXPECT_LE(n, kMostAllocations) << "the request never stopped reaching the failure";
  EXPECT_GT(outcomes.size(), 1u) << "no failed allocation changed an answer";
  // Every answer still on its way has come once the object is gone.
  lib.Release(&e2e::kHandleId);
  for (size_t index = 0; index < requests.size(); ++index) {
    EXPECT_EQ(requests[index]->TimesAnswered(0), 1) << "allocation " << index + 1;
  }
  EXPECT_TRUE(pool.ComeBackTo(outstanding));
  for (const auto& [outcome, times] : outcomes) std::printf("%-22s %d\n", outcome.c_str(), times);
}

}  // namespace
