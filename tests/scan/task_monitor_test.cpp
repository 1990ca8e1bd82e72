// The task monitor: batching of cloud steps, stopping with work pending or queued, and restarting.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/threads/local_thread_pool.h"
#include "scan/manager/task_monitor.h"
#include "scan/tasks/net_scan_task.h"
#include "scan/tasks/scan_task.h"
#include "task_test_support.h"

namespace testing_support {
namespace {

class TaskMonitorTest : public TaskTest {
 protected:
  // Settings with the given "max_batchquery_limit".
  void LoadBatchLimit(int limit) {
    files_.Write("conf/batch.ini", "[scan]\nmax_batchquery_limit=" + std::to_string(limit) + "\n");
    Base::single_instance<CJzConfHelper>::instance()->Load(
        (files_.path() + "conf/batch.ini").c_str());
    monitor_->LoadBatchLimit();
  }
  void StartMonitor(int scan_threads, int batch_threads) {
    monitor_->SetPool(CThreadTaskMonitor::kScanTaskKind, scan_pool_, scan_threads);
    monitor_->SetPool(CThreadTaskMonitor::kBatchTaskKind, batch_pool_, batch_threads);
    monitor_->Start();
  }
  void TearDown() override {
    monitor_.reset();
    Base::single_instance<CJzConfHelper>::instance()->Release();
    TaskTest::TearDown();
  }

  void SubmitCloudStep(const _nrx_smart_ptr_t<IJZScanItem>& item) {
    _nrx_smart_ptr_t<ITask> task;
    ASSERT_EQ(MakeObject<CNetScanTask>(task), NRX_S_OK);
    static_cast<CNetScanTask*>(task.Get())->SetItem(item);
    EXPECT_TRUE(monitor_->Submit(CThreadTaskMonitor::kBatchTaskKind, task));
  }
  void SubmitScanTask(const _nrx_smart_ptr_t<IJZScanItem>& item) {
    _nrx_smart_ptr_t<ITask> task;
    ASSERT_EQ(MakeObject<CScanTask>(task), NRX_S_OK);
    static_cast<CScanTask*>(task.Get())->SetItem(item);
    EXPECT_TRUE(monitor_->Submit(CThreadTaskMonitor::kScanTaskKind, task));
  }
  void SubmitBlocker(Latch* started, Latch* release) {
    _nrx_smart_ptr_t<ITask> blocker;
    ASSERT_EQ(MakeObject<BlockerTask>(blocker, started, release), NRX_S_OK);
    EXPECT_TRUE(monitor_->Submit(CThreadTaskMonitor::kScanTaskKind, blocker));
    ASSERT_TRUE(started->Wait());
  }
  std::vector<_nrx_smart_ptr_t<IJZScanItem>> CloudItems(int count) {
    std::vector<_nrx_smart_ptr_t<IJZScanItem>> items;
    for (int i = 0; i < count; ++i) items.push_back(MemItem({1}));
    return items;
  }
  // Every item got exactly one report, and it says `mode`.
  void ExpectEachAnsweredOnce(const std::vector<_nrx_smart_ptr_t<IJZScanItem>>& items, int mode) {
    std::map<IJZScanItem*, int> counts = callback.ReportsPerItem();
    for (const auto& item : items) EXPECT_EQ(counts[item.Get()], 1);
    EXPECT_EQ(callback.Steps().size(), items.size());
    for (const StepReport& step : callback.Steps()) {
      EXPECT_EQ(step.mode, mode);
      EXPECT_TRUE(step.last);
    }
  }

  std::shared_ptr<CLocalThreadPool> scan_pool_ = std::make_shared<CLocalThreadPool>();
  std::shared_ptr<CLocalThreadPool> batch_pool_ = std::make_shared<CLocalThreadPool>();
  std::unique_ptr<CThreadTaskMonitor> monitor_ = std::make_unique<CThreadTaskMonitor>();

 private:
  TempSdkRoot files_;
};

// Batch tasks run on three batch threads, and the first report of each batch holds its thread until
// three batches have started, so each batch keeps a thread of its own and the reports of one thread
// are exactly one batch.
TEST_F(TaskMonitorTest, JoinsFullBatchesAtOnceAndTheRestWhenTheScanPoolIsIdle) {
  LoadBatchLimit(5);
  StartMonitor(1, 3);
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::thread::id> batch_threads;
  callback.on_step = [&](const StepReport& report) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!batch_threads.insert(report.thread).second) return;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(30), [&] { return batch_threads.size() >= 3; });
  };
  Latch started;
  Latch release;
  SubmitBlocker(&started, &release);
  std::vector<_nrx_smart_ptr_t<IJZScanItem>> items = CloudItems(12);
  for (const auto& item : items) SubmitCloudStep(item);
  {
    // Two full batches start while the scan pool is still busy; the last two wait.
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return batch_threads.size() >= 2; }));
    EXPECT_EQ(batch_threads.size(), 2u);
  }
  release.Open();
  ASSERT_TRUE(callback.WaitForSteps(12));
  std::map<std::thread::id, int> per_thread;
  for (const StepReport& step : callback.Steps()) ++per_thread[step.thread];
  std::vector<int> sizes;
  for (const auto& entry : per_thread) sizes.push_back(entry.second);
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{2, 5, 5}));
  ExpectEachAnsweredOnce(items, kStepScanHere);
}

TEST_F(TaskMonitorTest, WithoutABatchLimitEveryCloudStepRunsAlone) {
  for (int limit : {-1, 0}) {
    if (limit == 0) LoadBatchLimit(0);  // -1: no settings loaded at all
    RecordingCallBack local;
    std::vector<_nrx_smart_ptr_t<IJZScanItem>> items = CloudItems(3);
    for (const auto& item : items) Impl(item.Get())->SetScanCallBack(&local);
    StartMonitor(1, 1);
    for (const auto& item : items) SubmitCloudStep(item);
    ASSERT_TRUE(local.WaitForSteps(3)) << limit;
    monitor_->Stop();
  }
}

TEST_F(TaskMonitorTest, StopAnswersPendingStepsAndLaterSubmissionsAsStopped) {
  LoadBatchLimit(5);
  StartMonitor(1, 1);
  std::vector<_nrx_smart_ptr_t<IJZScanItem>> items = CloudItems(3);
  for (const auto& item : items) SubmitCloudStep(item);
  EXPECT_TRUE(callback.Steps().empty());  // a partial batch waits
  EXPECT_TRUE(monitor_->Stop());
  EXPECT_EQ(monitor_->GetState(), CThreadTaskMonitor::kStateStopped);
  items.push_back(MemItem({1}));
  SubmitCloudStep(items.back());
  items.push_back(MemItem({2}));
  SubmitScanTask(items.back());
  ExpectEachAnsweredOnce(items, kStepStopped);
  EXPECT_TRUE(monitor_->Stop());  // a second stop changes nothing
  EXPECT_EQ(callback.Steps().size(), items.size());
}

TEST_F(TaskMonitorTest, StopAnswersTasksQueuedOnTheScanPoolAsStopped) {
  StartMonitor(1, 1);
  Latch started;
  Latch release;
  SubmitBlocker(&started, &release);
  std::vector<_nrx_smart_ptr_t<IJZScanItem>> items;
  for (int i = 0; i < 4; ++i) items.push_back(MemItem({2}));
  for (const auto& item : items) SubmitScanTask(item);
  // The blocker ends once every queued task has answered, so Stop can join the pool.
  std::thread releaser([&] {
    callback.WaitForSteps(items.size());
    release.Open();
  });
  monitor_->Stop();
  releaser.join();
  ExpectEachAnsweredOnce(items, kStepStopped);
}

TEST_F(TaskMonitorTest, RunsAgainAfterStopAndStart) {
  StartMonitor(1, 1);
  monitor_->Stop();
  EXPECT_EQ(scan_pool_->GetState(), CLocalThreadPool::kStopped);
  monitor_->Start();
  EXPECT_EQ(monitor_->GetState(), CThreadTaskMonitor::kStateRunning);
  EXPECT_EQ(scan_pool_->GetState(), CLocalThreadPool::kStarted);
  EXPECT_EQ(batch_pool_->GetState(), CLocalThreadPool::kStarted);
  _nrx_smart_ptr_t<IJZScanItem> item = MemItem({2});
  SubmitScanTask(item);
  ASSERT_TRUE(callback.WaitForSteps(1));
  EXPECT_EQ(callback.Steps()[0].mode, kStepScanHere);
}

// An end the count did not see (a restart reset it while a task was in flight) must not wrap the
// count, or the scan pool would never look idle again and a partial batch would wait forever.
TEST_F(TaskMonitorTest, AnEndBeyondTheCountStillLetsThePartialBatchGo) {
  LoadBatchLimit(5);
  StartMonitor(1, 1);
  monitor_->OnTaskFinished(CThreadTaskMonitor::kScanTaskKind);
  _nrx_smart_ptr_t<IJZScanItem> cloud_item = MemItem({1});
  SubmitCloudStep(cloud_item);
  _nrx_smart_ptr_t<IJZScanItem> local_item = MemItem({2});
  SubmitScanTask(local_item);
  ASSERT_TRUE(callback.WaitForSteps(2));
  EXPECT_EQ(callback.ReportsPerItem()[cloud_item.Get()], 1);
}

TEST_F(TaskMonitorTest, ASubmissionOfAnUnknownKindIsRefused) {
  StartMonitor(1, 1);
  _nrx_smart_ptr_t<ITask> task;
  ASSERT_EQ(MakeObject<CScanTask>(task), NRX_S_OK);
  EXPECT_FALSE(monitor_->Submit(3, task));
}

}  // namespace
}  // namespace testing_support
