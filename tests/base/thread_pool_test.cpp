// The library's worker pool and its tasks: order, workers, stop and restart, dropped
// tasks, a pool ended from its own worker, failing tasks and the pool's log lines.
#include "base/threads/local_thread_pool.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "base/threads/post_result_task.h"
#include "base/threads/task_impl.h"
#include "child_process.h"
#include "log_capture.h"
#include "standin_access.h"
#include "test_latch.h"

namespace {

using testing_support::Latch;
using testing_support::LogCapture;

const auto* log_environment = ::testing::AddGlobalTestEnvironment(new LogCapture);

_nrx_smart_ptr_t<ITask> MakeTask(std::function<void()> run,
                                 std::function<void()> on_dropped = nullptr) {
  _nrx_smart_ptr_t<ITask> task;
  EXPECT_EQ(MakeObject<CPostResultTask>(task, std::move(run), std::move(on_dropped)), NRX_S_OK);
  return task;
}

// How the library's log lines write a value.
template <class T>
std::string Logged(const T& value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

TEST(LocalThreadPoolTest, OneWorkerRunsTasksInPostingOrderAndASecondStartAddsNone) {
  CLocalThreadPool pool;
  EXPECT_EQ(pool.GetState(), CLocalThreadPool::kNeverStarted);
  constexpr int kTasks = 40;
  std::mutex mutex;
  std::vector<int> order;
  std::set<std::thread::id> workers;
  std::atomic<int> dropped{0};
  Latch all_ran(kTasks);
  auto post = [&](int index) {
    EXPECT_TRUE(pool.Post(MakeTask(
        [&, index] {
          std::lock_guard<std::mutex> lock(mutex);
          order.push_back(index);
          workers.insert(std::this_thread::get_id());
          all_ran.CountDown();
        },
        [&] { ++dropped; })));
  };
  for (int i = 0; i < kTasks / 2; ++i) post(i);  // a pool never started keeps them
  EXPECT_TRUE(pool.Start(1));
  EXPECT_TRUE(pool.Start(4));
  EXPECT_EQ(pool.GetState(), CLocalThreadPool::kStarted);
  for (int i = kTasks / 2; i < kTasks; ++i) post(i);
  EXPECT_TRUE(all_ran.Wait());
  EXPECT_TRUE(pool.Stop());

  std::vector<int> expected;
  for (int i = 0; i < kTasks; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(workers.size(), 1u);
  EXPECT_EQ(workers.count(std::this_thread::get_id()), 0u);
  EXPECT_EQ(dropped, 0);
}

TEST(LocalThreadPoolTest, SeveralWorkersRunTasksAtTheSameTime) {
  constexpr int kWorkers = 3;
  CLocalThreadPool pool;
  pool.Start(kWorkers);
  Latch all_arrived(kWorkers);
  Latch all_done(kWorkers);
  std::atomic<int> met{0};
  for (int i = 0; i < kWorkers; ++i) {
    pool.Post(MakeTask([&] {
      all_arrived.CountDown();
      if (all_arrived.Wait()) ++met;  // only reached when every task runs at once
      all_done.CountDown();
    }));
  }
  EXPECT_TRUE(all_done.Wait());
  pool.Stop();
  EXPECT_EQ(met, kWorkers);
}

// A pool without workers keeps what is posted; Stop releases it unrun.
struct WorkerlessCase {
  const char* name;
  bool start_with_no_thread;
};

class WorkerlessPoolTest : public ::testing::TestWithParam<WorkerlessCase> {};

TEST_P(WorkerlessPoolTest, KeepsPostedTasksUntilStopDropsThem) {
  CLocalThreadPool pool;
  if (GetParam().start_with_no_thread) {
    EXPECT_TRUE(pool.Start(0));
    EXPECT_EQ(pool.GetState(), CLocalThreadPool::kStarted);
  }
  std::atomic<int> ran{0};
  std::atomic<int> dropped{0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(pool.Post(MakeTask([&] { ++ran; }, [&] { ++dropped; })));
  }
  EXPECT_EQ(dropped, 0);
  EXPECT_TRUE(pool.Stop());
  EXPECT_EQ(pool.GetState(), CLocalThreadPool::kStopped);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(dropped, 3);
}

INSTANTIATE_TEST_SUITE_P(Pools, WorkerlessPoolTest,
                         ::testing::Values(WorkerlessCase{"NeverStarted", false},
                                           WorkerlessCase{"StartedWithNoThread", true}),
                         [](const ::testing::TestParamInfo<WorkerlessCase>& info) {
                           return info.param.name;
                         });

// Tells, when a worker thread ends, the latch a task on that thread set.
struct ThreadEndSignal {
  Latch* latch = nullptr;
  ~ThreadEndSignal() {
    if (latch != nullptr) latch->CountDown();
  }
};
thread_local ThreadEndSignal thread_end_signal;

TEST(LocalThreadPoolTest, StopWaitsForTheRunningTaskAndDropsTheQueuedOnesOutsideTheQueueLock) {
  CLocalThreadPool pool;
  pool.Start(1);
  Latch running, gate, worker_ended;
  std::atomic<bool> running_task_finished{false};
  pool.Post(MakeTask([&] {
    thread_end_signal.latch = &worker_ended;
    running.CountDown();
    gate.Wait();
    running_task_finished = true;
  }));
  // The first dropped task lets the running one finish and waits for its worker to end,
  // which the worker can only do by taking the queue lock.
  std::atomic<int> ran{0};
  std::atomic<int> dropped{0};
  std::atomic<bool> worker_ended_during_release{false};
  for (int i = 0; i < 3; ++i) {
    pool.Post(MakeTask([&] { ++ran; },
                       [&] {
                         if (++dropped != 1) return;
                         gate.CountDown();
                         worker_ended_during_release = worker_ended.Wait();
                       }));
  }
  ASSERT_TRUE(running.Wait());
  EXPECT_TRUE(pool.Stop());

  EXPECT_TRUE(running_task_finished);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(dropped, 3);
  EXPECT_TRUE(worker_ended_during_release);
}

TEST(LocalThreadPoolTest, AStoppedPoolRefusesTasksWithoutTakingThemUntilItStartsAgain) {
  CLocalThreadPool pool;
  pool.Start(1);
  EXPECT_TRUE(pool.Stop());
  EXPECT_TRUE(pool.Stop());
  Latch ran;
  _nrx_smart_ptr_t<ITask> task = MakeTask([&] { ran.CountDown(); });
  EXPECT_FALSE(pool.Post(task));
  EXPECT_EQ(task->AddRef(), 2u);  // the test's reference and this one: the pool kept none
  task->Release();

  EXPECT_TRUE(pool.Start(2));
  EXPECT_TRUE(pool.Post(task));
  EXPECT_TRUE(ran.Wait());
  pool.Stop();
}

// Limits this process's address space to what it uses now and 64 MiB more (room for a few
// thread stacks only), then asks `pool` for more workers than fit: 0 when Start threw, as
// it must; 2 when the limit could not be set, 3 when Start returned.
int StartMoreWorkersThanFit(CLocalThreadPool& pool) {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t room = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (64 << 20);
  const rlimit limit{room, room};
  if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) return 2;
  try {
    pool.Start(100000);
    return 3;
  } catch (const std::system_error&) {
  }
  return 0;
}

// In a child process whose address space leaves room for a few thread stacks only: a
// stopped pool asked for more workers than fit. Exit code 0 when Start threw, the state
// stayed "stopped" and the pool could still be destroyed.
int RestartBeyondTheThreadsThatFit() {
  CLocalThreadPool pool;
  pool.Start(1);
  pool.Stop();
  if (int failed = StartMoreWorkersThanFit(pool)) return failed;
  return pool.GetState() == CLocalThreadPool::kStopped ? 0 : 4;
}

TEST(LocalThreadPoolTest, AStartThatCannotMakeEveryThreadEndsTheOnesItMade) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit a small address space";
#endif
  pid_t child = fork();
  if (child == 0) _exit(RestartBeyondTheThreadsThatFit());
  // Workers left behind can also keep the pool's destruction waiting: a child still
  // running after the generous limit has failed.
  const int status = testing_support::WaitForChild(child, testing_support::kGenerousWait);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// In a child process with room for a few thread stacks only: a pool, never started
// (`stop_first` false) or stopped, asked for more workers than fit. Exit code
// 0 when Post then refused a task and left it to the caller, which dropped it unrun.
int PostAfterAFailedStart(bool stop_first) {
  CLocalThreadPool pool;
  if (stop_first) {
    pool.Start(1);
    pool.Stop();
  }
  if (int failed = StartMoreWorkersThanFit(pool)) return failed;
  bool ran = false;
  bool dropped = false;
  if (pool.Post(MakeTask([&] { ran = true; }, [&] { dropped = true; }))) return 4;
  return !ran && dropped ? 0 : 5;
}

TEST(LocalThreadPoolTest, APoolLeftStoppedByAFailedStartRefusesPosts) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit a small address space";
#endif
  for (bool stop_first : {false, true}) {
    pid_t child = fork();
    if (child == 0) _exit(PostAfterAFailedStart(stop_first));
    const int status = testing_support::WaitForChild(child, testing_support::kGenerousWait);
    ASSERT_TRUE(WIFEXITED(status)) << "stopped first: " << stop_first;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "stopped first: " << stop_first;
  }
}

// Holds the last holder of a pool; destroyed with the task that owns it, on a worker.
class LastPoolHolder {
 public:
  LastPoolHolder(std::shared_ptr<CLocalThreadPool> pool, Latch& released, std::thread::id& on)
      : pool_(std::move(pool)), released_(released), on_(on) {}
  ~LastPoolHolder() {
    pool_.reset();
    on_ = std::this_thread::get_id();
    released_.CountDown();
  }

 private:
  std::shared_ptr<CLocalThreadPool> pool_;
  Latch& released_;
  std::thread::id& on_;
};

TEST(LocalThreadPoolTest, ThePoolsLastHolderReleasedOnItsOwnWorkerEndsThePool) {
  auto pool = std::make_shared<CLocalThreadPool>();
  pool->Start(2);
  Latch gate, released, worker_ended;
  std::thread::id released_on;
  auto holder = std::make_shared<LastPoolHolder>(pool, released, released_on);
  pool->Post(MakeTask([holder, &gate, &worker_ended] {
    thread_end_signal.latch = &worker_ended;
    gate.Wait();
  }));
  holder.reset();
  pool.reset();  // the queued task holds the pool now
  gate.CountDown();

  EXPECT_TRUE(released.Wait());
  EXPECT_TRUE(worker_ended.Wait());  // the worker let go has ended without touching the pool
  EXPECT_NE(released_on, std::thread::id());
  EXPECT_NE(released_on, std::this_thread::get_id());
}

// A task whose Run throws.
class CThrowingTask : public NrxBase::CTaskImpl<CThrowingTask> {
 public:
  int Run(IThreadPool*) override { throw std::runtime_error("disk on fire"); }
};

TEST(LocalThreadPoolTest, AnExceptionFromATaskIsLoggedAndItsWorkerGoesOn) {
  const size_t mark = LogCapture::Text().size();
  CLocalThreadPool pool;
  _nrx_smart_ptr_t<ITask> throwing;
  ASSERT_EQ(MakeObject<CThrowingTask>(throwing), NRX_S_OK);
  pool.Post(throwing);
  Latch next_ran;
  std::thread::id worker;
  pool.Post(MakeTask([&] {
    worker = std::this_thread::get_id();
    next_ran.CountDown();
  }));
  pool.Start(1);
  EXPECT_TRUE(next_ran.Wait());
  pool.Stop();

  EXPECT_NE(LogCapture::TextSince(mark).find("[35] thread id[" + Logged(worker) +
                                             "] task failed[disk on fire]\n"),
            std::string::npos)
      << LogCapture::TextSince(mark);
}

TEST(LocalThreadPoolTest, LogsItsStartItsWorkersAndItsStop) {
  const size_t mark = LogCapture::Text().size();
  auto pool = std::make_unique<CLocalThreadPool>();
  const std::string address = Logged(static_cast<const void*>(pool.get()));
  pool->Start(2);
  Latch both_arrived(2);
  std::mutex mutex;
  std::vector<std::thread::id> workers;
  for (int i = 0; i < 2; ++i) {
    pool->Post(MakeTask([&] {
      {
        std::lock_guard<std::mutex> lock(mutex);
        workers.push_back(std::this_thread::get_id());
      }
      both_arrived.CountDown();
      both_arrived.Wait();
    }));
  }
  EXPECT_TRUE(both_arrived.Wait());
  pool.reset();  // the destructor stops the pool

  const std::string log = LogCapture::TextSince(mark);
  std::vector<std::string> expected{"[35] ThreadPool[" + address + "] start [2]\n",
                                    "[35] ThreadPool[" + address + "] stop\n"};
  ASSERT_EQ(workers.size(), 2u);
  for (std::thread::id worker : workers) {
    expected.push_back("[30] thread id[" + Logged(worker) + "] begin work\n");
    expected.push_back("[25] wait thread [" + Logged(worker) + "]\n");
    expected.push_back("[25] thread [" + Logged(worker) + "] stop\n");
  }
  for (const std::string& line : expected) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  EXPECT_LT(log.find("start [2]"), log.find("wait thread ["));
  EXPECT_LT(log.find("wait thread ["), log.find("] stop\n"));
}

TEST(PostResultTaskTest, ReturnsToTheMemoryPoolOnItsLastReleaseByTheWorker) {
  testing_support::StandIn module_base("modules/libmodule_base.so");
  auto outstanding = module_base.Symbol<long (*)()>("NrxStandInPoolOutstanding");
  ASSERT_NE(outstanding, nullptr);
  const long baseline = outstanding();
  CLocalThreadPool pool;
  Latch ran;
  pool.Post(MakeTask([&] { ran.CountDown(); }));  // the queue holds the only reference
  EXPECT_EQ(outstanding(), baseline + 1);
  pool.Start(1);
  EXPECT_TRUE(ran.Wait());
  pool.Stop();  // the worker has released the task once it is joined
  EXPECT_EQ(outstanding(), baseline);
}

TEST(PostResultTaskTest, AnswersOnlyTheIdsOfITaskAndISmartUnknown) {
  _nrx_smart_ptr_t<ITask> task = MakeTask(nullptr);
  ASSERT_TRUE(task);
  void* as_unknown = nullptr;
  EXPECT_EQ(task->QueryInterface(IID_ISmartUnknown, &as_unknown), NRX_S_OK);
  EXPECT_EQ(as_unknown, static_cast<void*>(task.Get()));
  static_cast<ITask*>(as_unknown)->Release();
  void* untouched = &as_unknown;
  EXPECT_EQ(task->QueryInterface(IID_ITaskInner, &untouched), NRX_E_NOINTERFACE);
  EXPECT_EQ(untouched, static_cast<void*>(&as_unknown));
  EXPECT_EQ(task->Run(nullptr), 0);  // an empty closure runs nothing
}

TEST(PostResultTaskTest, TellsItsOwnerOnlyWhenItIsDestroyedWithoutHavingRun) {
  int ran = 0;
  int dropped = 0;
  MakeTask([&] { ++ran; }, [&] { ++dropped; })->Run(nullptr);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(dropped, 0);
  MakeTask([&] { ++ran; }, [&] { ++dropped; });
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(dropped, 1);
}

}  // namespace
