// IThreadPool of "module.base": its states, parallel and ordered runs, stopping from
// outside and from its own workers, and its counters.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "nrx_task.h"
#include "pool_task.h"
#include "standin_library.h"

namespace standin_test {
namespace {

constexpr int kNotStarted = 0;
constexpr int kRunning = 1;
constexpr int kStopped = 3;

class ThreadPoolTest : public ObjectTest<IThreadPool, kModuleBase, IID_IThreadPool> {
 protected:
  // Posts a new task doing `work` to `pool` and drops the test's own reference to it.
  static HRESULT Post(IThreadPool* pool, std::function<void(IThreadPool*)> work,
                      Countdown* released = nullptr) {
    auto* task = new PoolTask(std::move(work), released);
    const HRESULT posted = pool->Post(task);
    task->Release();
    return posted;
  }
  HRESULT Post(std::function<void(IThreadPool*)> work, Countdown* released = nullptr) {
    return Post(object_.get(), std::move(work), released);
  }
};

TEST_F(ThreadPoolTest, state_follows_start_and_stop_and_a_stopped_pool_starts_again) {
  const int posts = EventCount(kModuleBase, "threadpool.post");
  auto* task = new PoolTask([](IThreadPool*) {});
  EXPECT_EQ(object_->GetState(), kNotStarted);
  EXPECT_EQ(object_->Post(task), NRX_E_FAIL);
  EXPECT_EQ(object_->Post(nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(object_->Start(0), NRX_E_INVALIDARG);
  EXPECT_EQ(object_->Start(-1), NRX_E_INVALIDARG);
  EXPECT_EQ(object_->GetState(), kNotStarted);

  EXPECT_EQ(object_->Start(2), NRX_S_OK);
  EXPECT_EQ(object_->GetState(), kRunning);
  EXPECT_EQ(object_->Start(3), NRX_S_OK);  // runs already: changes nothing
  EXPECT_EQ(object_->GetState(), kRunning);
  EXPECT_EQ(object_->Stop(), NRX_S_OK);
  EXPECT_EQ(object_->GetState(), kStopped);
  EXPECT_EQ(object_->Stop(), NRX_S_OK);
  EXPECT_EQ(object_->Post(task), NRX_E_FAIL);
  EXPECT_EQ(object_->Post(nullptr), NRX_E_INVALIDARG);
  // A refused task keeps only the test's reference, and no post was counted.
  EXPECT_EQ(task->AddRef(), 2u);
  EXPECT_EQ(task->Release(), 1u);
  EXPECT_EQ(task->Release(), 0u);
  EXPECT_EQ(EventCount(kModuleBase, "threadpool.post"), posts);

  EXPECT_EQ(object_->Start(1), NRX_S_OK);
  EXPECT_EQ(object_->GetState(), kRunning);
  Countdown ran(1);
  EXPECT_EQ(Post([&ran](IThreadPool*) { ran.Arrive(); }), NRX_S_OK);
  EXPECT_TRUE(ran.Wait());
  EXPECT_EQ(object_->Stop(), NRX_S_OK);
}

TEST_F(ThreadPoolTest, tasks_run_on_all_started_threads_from_posts_of_any_thread_and_are_counted) {
  constexpr int kThreads = 4;
  constexpr int kPostsPerThread = 50;
  constexpr int kTasks = kThreads + kThreads * kPostsPerThread;
  const int posts = EventCount(kModuleBase, "threadpool.post");
  const int runs = EventCount(kModuleBase, "threadpool.run");
  ASSERT_EQ(object_->Start(kThreads), NRX_S_OK);

  // Each of the first tasks waits until all of them run: only as many threads meet.
  Countdown met(kThreads);
  std::atomic<int> faults{0};
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_EQ(Post([&](IThreadPool* pool) {
                met.Arrive();
                faults += met.Wait() ? 0 : 1;
                faults += pool == object_.get() ? 0 : 1;
              }),
              NRX_S_OK);
  }
  Countdown ran(kThreads * kPostsPerThread);
  Countdown released(kTasks);
  const std::vector<int> post_faults = RunOnThreads(kThreads, [&](int) {
    int failed = 0;
    for (int i = 0; i < kPostsPerThread; ++i) {
      failed += Post([&ran](IThreadPool*) { ran.Arrive(); }, &released) == NRX_S_OK ? 0 : 1;
    }
    return failed;
  });
  EXPECT_EQ(post_faults, std::vector<int>(kThreads, 0));
  EXPECT_TRUE(met.Wait());
  EXPECT_TRUE(ran.Wait());
  EXPECT_EQ(object_->Stop(), NRX_S_OK);

  EXPECT_EQ(faults, 0);
  EXPECT_EQ(released.Left(), kThreads);  // the first tasks counted nothing
  EXPECT_EQ(EventCount(kModuleBase, "threadpool.post"), posts + kTasks);
  EXPECT_EQ(EventCount(kModuleBase, "threadpool.run"), runs + kTasks);
}

TEST_F(ThreadPoolTest, one_thread_runs_tasks_one_at_a_time_in_posting_order) {
  constexpr int kTasks = 50;
  ASSERT_EQ(object_->Start(1), NRX_S_OK);
  ASSERT_EQ(object_->Start(4), NRX_S_OK);  // still one thread

  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> active{0};
  std::atomic<int> overlaps{0};
  Countdown ran(kTasks);
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_EQ(Post([&, i](IThreadPool*) {
                overlaps += active++ == 0 ? 0 : 1;
                {
                  std::lock_guard<std::mutex> lock(mutex);
                  order.push_back(i);
                }
                std::this_thread::yield();  // leaves room for a second thread to overlap
                --active;
                ran.Arrive();
              }),
              NRX_S_OK);
  }
  EXPECT_TRUE(ran.Wait());
  EXPECT_EQ(object_->Stop(), NRX_S_OK);

  std::vector<int> expected;
  for (int i = 0; i < kTasks; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(overlaps, 0);
}

TEST_F(ThreadPoolTest, stop_releases_queued_tasks_unrun_and_waits_for_the_running_one) {
  constexpr int kQueued = 3;
  ASSERT_EQ(object_->Start(1), NRX_S_OK);
  Countdown blocker_started(1);
  Countdown gate(1);
  Countdown blocker_released(1);
  ASSERT_EQ(Post(
                [&](IThreadPool*) {
                  blocker_started.Arrive();
                  gate.Wait();
                },
                &blocker_released),
            NRX_S_OK);
  std::atomic<int> queued_runs{0};
  Countdown queued_released(kQueued);
  for (int i = 0; i < kQueued; ++i) {
    ASSERT_EQ(Post([&](IThreadPool*) { ++queued_runs; }, &queued_released), NRX_S_OK);
  }
  ASSERT_TRUE(blocker_started.Wait());

  // Two callers at once: the one that does not end the workers must wait all the same.
  constexpr int kStoppers = 2;
  std::atomic<int> stops_returned{0};
  std::vector<HRESULT> stopped(kStoppers, NRX_E_FAIL);
  std::vector<int> blocker_left_at_return(kStoppers, -1);
  Countdown calling(kStoppers);
  std::vector<std::thread> stoppers;
  for (int i = 0; i < kStoppers; ++i) {
    stoppers.emplace_back([&, i] {
      calling.Arrive();
      stopped[i] = object_->Stop();
      blocker_left_at_return[i] = blocker_released.Left();
      ++stops_returned;
    });
  }
  EXPECT_TRUE(calling.Wait());
  EXPECT_TRUE(queued_released.Wait());  // Stop has begun
  // A pause for both callers to be inside Stop; it only makes an early return likelier to
  // show, and decides nothing for a pool that waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(stops_returned, 0);  // while the blocker still runs
  gate.Arrive();
  for (std::thread& stopper : stoppers) stopper.join();

  EXPECT_EQ(stopped, std::vector<HRESULT>(kStoppers, NRX_S_OK));
  // The blocker ran to its end and was released before either Stop returned.
  EXPECT_EQ(blocker_left_at_return, std::vector<int>(kStoppers, 0));
  EXPECT_EQ(queued_runs, 0);
  EXPECT_EQ(queued_released.Left(), 0);
  EXPECT_EQ(object_->GetState(), kStopped);
}

TEST_F(ThreadPoolTest, stop_from_its_own_workers_returns_and_stops_the_pool) {
  // One worker stopping, and two stopping at once, which must not wait for each other.
  for (const int stoppers : {1, 2}) {
    SCOPED_TRACE(stoppers);
    ObjectPtr<IThreadPool> pool = Create<IThreadPool>(kModuleBase, IID_IThreadPool);
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->Start(2), NRX_S_OK);
    Countdown met(stoppers);
    Countdown stopped(stoppers);
    Countdown released(stoppers);
    std::atomic<int> faults{0};
    for (int i = 0; i < stoppers; ++i) {
      ASSERT_EQ(Post(
                    pool.get(),
                    [&](IThreadPool* own) {
                      met.Arrive();
                      faults += met.Wait() ? 0 : 1;
                      faults += own->Stop() == NRX_S_OK ? 0 : 1;
                      faults += own->GetState() == kStopped ? 0 : 1;
                      stopped.Arrive();
                    },
                    &released),
                NRX_S_OK);
    }
    EXPECT_TRUE(stopped.Wait());
    // From outside, Stop waits until the stopping tasks have ended.
    EXPECT_EQ(pool->Stop(), NRX_S_OK);
    EXPECT_EQ(released.Left(), 0);
    EXPECT_EQ(faults, 0);
  }
}

TEST_F(ThreadPoolTest, last_reference_dropped_by_a_task_stops_the_pool_on_its_worker) {
  IThreadPool* pool = object_.release();
  ASSERT_EQ(pool->Start(2), NRX_S_OK);
  pool->AddRef();  // the task's reference
  Countdown gate(1);
  Countdown released(1);
  ASSERT_EQ(Post(
                pool,
                [&gate, pool](IThreadPool*) {
                  gate.Wait();
                  pool->Release();  // the last one: the pool stops from this worker
                },
                &released),
            NRX_S_OK);
  pool->Release();
  gate.Arrive();
  EXPECT_TRUE(released.Wait());
}

}  // namespace
}  // namespace standin_test
