// The scan task and the batch task: the order of their steps and reports, the hashes they add, and
// the answers of tasks released without having run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/items/calc_scan_item_info.h"
#include "scan/manager/control_state.h"
#include "scan/manager/task_monitor.h"
#include "scan/tasks/net_scan_task.h"
#include "scan/tasks/scan_task.h"
#include "task_test_support.h"

namespace testing_support {
namespace {

// The tests build a scan task or a batch task around prepared items, run it or release it unrun,
// and then read what the recording callback saw: the engines it was asked about and the reports of
// each step. Items carry their engine list and their callback, so an item's position in that list
// shows whether an engine step was completed. The control state is shared by the whole process; a
// test that stops scanning does so before Run, and the teardown clears the state again.
class ScanTaskTest : public TaskTest {
 protected:
  // Control state 2, as the host sets it to stop scanning.
  void StopScanning() {
    // Init comes before SetState, and the final check asks the scan task itself, so a test goes on
    // only if the stop is visible where the tasks look for it.
    CControlState* state = Base::single_instance<CControlState>::instance();
    ASSERT_TRUE(state->Init());
    state->SetState(JZ_CONTROL_STOPPED);
    ASSERT_TRUE(CScanTask::IsScanStopped());
  }
  void TearDown() override {
    // Runs after tests that never stopped scanning too. Without it a stop would carry over into
    // the next test through the singleton.
    Base::single_instance<CControlState>::instance()->Uninit();
    TaskTest::TearDown();
  }
};

_nrx_smart_ptr_t<ITask> ScanTaskFor(const _nrx_smart_ptr_t<IJZScanItem>& item) {
  _nrx_smart_ptr_t<ITask> task;
  EXPECT_EQ(MakeObject<CScanTask>(task), NRX_S_OK);
  // The cast is sound because the object was made as a CScanTask just above; ITask itself is not
  // used to set the item.
  static_cast<CScanTask*>(task.Get())->SetItem(item);
  return task;
}

_nrx_smart_ptr_t<ITask> NetTaskFor(const _nrx_smart_ptr_t<IJZScanItem>& item) {
  _nrx_smart_ptr_t<ITask> task;
  EXPECT_EQ(MakeObject<CNetScanTask>(task), NRX_S_OK);
  static_cast<CNetScanTask*>(task.Get())->SetItem(item);
  return task;
}

// Turns each report into a row of from scan task, mode and last, which gtest can compare and
// print. A scan task's step that is not the last gives {1, kStepScanHere, 0}.
std::vector<std::vector<int>> StepsAsTable(const std::vector<StepReport>& steps) {
  std::vector<std::vector<int>> table;
  for (const StepReport& step : steps) {
    table.push_back({step.from_scan_task ? 1 : 0, step.mode, step.last ? 1 : 0});
  }
  return table;
}

// The item lists engines 1 and 2, so two reports are due. The first has last 0 because engine 2 is
// still to come, the second has last 1.
TEST_F(ScanTaskTest, RunsEveryEngineInOrderWhenEachStepMayScanHere) {
  _nrx_smart_ptr_t<IJZScanItem> item = MemItem({1, 2});
  ScanTaskFor(item)->Run(nullptr);
  EXPECT_EQ(callback.Queries(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(StepsAsTable(callback.Steps()),
            (std::vector<std::vector<int>>{{1, kStepScanHere, 0}, {1, kStepScanHere, 1}}));
  EXPECT_FALSE(Impl(item.Get())->HasMoreScanners());
}

TEST_F(ScanTaskTest, EndsAtTheFirstStepThatIsHandedOnOrStopped) {
  struct Case {
    int mode;
    std::vector<int> report;  // from scan task, mode, last
  };
  // A step handed to the batch is reported with last 0, a stopped one with last 1. In both cases
  // engine 2 is not asked about.
  for (const Case& c : {Case{kStepHandedToBatch, {1, kStepHandedToBatch, 0}},
                        Case{kStepStopped, {1, kStepStopped, 1}}}) {
    // A callback for each case keeps the two modes' reports apart. It is declared before the item,
    // so it is destroyed after the item that points to it.
    RecordingCallBack local;
    local.mode_for = [&](int32_t) { return c.mode; };
    _nrx_smart_ptr_t<IJZScanItem> item = MemItem({1, 2});
    Impl(item.Get())->SetScanCallBack(&local);
    ScanTaskFor(item)->Run(nullptr);
    EXPECT_EQ(local.Queries(), (std::vector<int32_t>{1})) << c.mode;
    EXPECT_EQ(StepsAsTable(local.Steps()), (std::vector<std::vector<int>>{c.report})) << c.mode;
    // The engine was not run, so the item still waits for it.
    EXPECT_EQ(Impl(item.Get())->CurrentScannerId(), 1) << c.mode;
  }
}

TEST_F(ScanTaskTest, AnItemWithoutContentIsReportedFinishedWithoutAnyEngine) {
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  // The engine list is filled so that an empty list cannot be the reason why no engine is asked
  // about.
  Impl(item.Get())->SetScannerList({2});
  Impl(item.Get())->SetScanCallBack(&callback);
  ScanTaskFor(item)->Run(nullptr);
  EXPECT_TRUE(callback.Queries().empty());
  EXPECT_EQ(StepsAsTable(callback.Steps()), (std::vector<std::vector<int>>{{1, kStepScanHere, 1}}));
}

TEST_F(ScanTaskTest, AddsTheDigestsOfABufferThatLacksThem) {
  ASSERT_TRUE(Base::single_instance<JzCalcScanItemInfo>::instance()->Init());
  // The false asks for an item without digests. The expected values below are the well-known MD5
  // and SHA-1 of "abc".
  _nrx_smart_ptr_t<IJZScanItem> item = MemItem({2}, "abc", false);
  ScanTaskFor(item)->Run(nullptr);
  _nrx_smart_ptr_t<IASBundle> info;
  ASSERT_EQ(item->GetBasicInfo(info.ReleaseAndGetAddressOf()), NRX_S_OK);
  EXPECT_EQ(GetBundleWString(info.Get(), "file_md5", L""), L"900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(GetBundleWString(info.Get(), "file_sha1", L""),
            L"a9993e364706816aba3e25717850c26c9cd0d89d");
  Base::single_instance<JzCalcScanItemInfo>::instance()->Uninit();
}

TEST_F(ScanTaskTest, KeepsTheDigestsAnItemAlreadyCarries) {
  ASSERT_TRUE(Base::single_instance<JzCalcScanItemInfo>::instance()->Init());
  _nrx_smart_ptr_t<IJZScanItem> item = MemItem({2});
  ScanTaskFor(item)->Run(nullptr);
  _nrx_smart_ptr_t<IASBundle> info;
  ASSERT_EQ(item->GetBasicInfo(info.ReleaseAndGetAddressOf()), NRX_S_OK);
  // "m" and "s" cannot be the digests of any buffer, so finding them proves that the carried
  // values were not recomputed.
  EXPECT_EQ(GetBundleWString(info.Get(), "file_md5", L""), L"m");
  EXPECT_EQ(GetBundleWString(info.Get(), "file_sha1", L""), L"s");
  Base::single_instance<JzCalcScanItemInfo>::instance()->Uninit();
}

TEST_F(ScanTaskTest, TasksReleasedUnrunAnswerTheirItemsAsStoppedOnce) {
  _nrx_smart_ptr_t<IJZScanItem> scan_item = MemItem({2});
  _nrx_smart_ptr_t<IJZScanItem> net_item = MemItem({1, 2});
  // Declared outside the inner scope because it is read after both tasks are gone.
  CountingObserver observer;
  {
    _nrx_smart_ptr_t<ITask> scan = ScanTaskFor(scan_item);
    _nrx_smart_ptr_t<ITask> net = NetTaskFor(net_item);
    _nrx_smart_ptr_t<ITaskInner>(scan)->SetObserver(&observer);
    _nrx_smart_ptr_t<ITaskInner>(net)->SetObserver(&observer);
    // The temporary ITaskInner pointers ended with their statements, so this drops the test's last
    // reference. The scan task goes first, which is why its item is steps[0] below.
    scan = nullptr;
    net = nullptr;
  }
  std::vector<StepReport> steps = callback.Steps();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].item, scan_item.Get());
  EXPECT_EQ(steps[1].item, net_item.Get());
  EXPECT_EQ(StepsAsTable(steps),
            (std::vector<std::vector<int>>{{1, kStepStopped, 1}, {0, kStepStopped, 1}}));
  EXPECT_EQ(observer.Ends(CThreadTaskMonitor::kScanTaskKind), 1);
  EXPECT_EQ(observer.Ends(CThreadTaskMonitor::kBatchTaskKind), 1);
}

TEST_F(ScanTaskTest, ATaskThatRanReportsOnlyItsStepsAndItsEnd) {
  _nrx_smart_ptr_t<IJZScanItem> item = MemItem({2});
  CountingObserver observer;
  {
    _nrx_smart_ptr_t<ITask> task = ScanTaskFor(item);
    EXPECT_TRUE(_nrx_smart_ptr_t<ITaskInner>(task)->SetObserver(&observer));
    task->Run(nullptr);
    // Run has returned but the task is still held, and no end has been counted yet. The end comes
    // with the release at the closing brace.
    EXPECT_EQ(observer.Ends(CThreadTaskMonitor::kScanTaskKind), 0);
  }
  EXPECT_EQ(callback.Steps().size(), 1u);
  EXPECT_EQ(observer.Ends(CThreadTaskMonitor::kScanTaskKind), 1);
  EXPECT_EQ(observer.Ends(CThreadTaskMonitor::kBatchTaskKind), 0);
}

TEST_F(ScanTaskTest, ABatchReportsEveryItemWithACallbackAndAdvancesAll) {
  std::vector<_nrx_smart_ptr_t<IJZScanItem>> items = {MemItem({1, 2}), MemItem({1, 2}),
                                                      MemItem({1})};
  // The middle item has no callback, so three items give two reports, yet it must advance past
  // engine 1 like the others.
  Impl(items[1].Get())->SetScanCallBack(nullptr);
  _nrx_smart_ptr_t<ITask> task;
  ASSERT_EQ(MakeObject<CNetScanTask>(task), NRX_S_OK);
  static_cast<CNetScanTask*>(task.Get())->SetBatch(CNetScanTask::ItemList(items));
  task->Run(nullptr);
  std::vector<StepReport> steps = callback.Steps();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].item, items[0].Get());
  EXPECT_EQ(steps[1].item, items[2].Get());
  // The first item still has engine 2 ahead, hence last 0; the third listed only engine 1, hence
  // last 1.
  EXPECT_EQ(StepsAsTable(steps),
            (std::vector<std::vector<int>>{{0, kStepScanHere, 0}, {0, kStepScanHere, 1}}));
  for (const auto& item : items) EXPECT_NE(Impl(item.Get())->CurrentScannerId(), 1);
}

// Uses SetItem instead of SetBatch. The report still carries 0 as its origin, which marks it as
// not coming from a scan task.
TEST_F(ScanTaskTest, ASingleStepTaskScansItsOwnItem) {
  _nrx_smart_ptr_t<IJZScanItem> item = MemItem({1});
  NetTaskFor(item)->Run(nullptr);
  EXPECT_EQ(StepsAsTable(callback.Steps()), (std::vector<std::vector<int>>{{0, kStepScanHere, 1}}));
}

TEST_F(ScanTaskTest, AStopBeforeHashingEndsTheItemBeforeAnyEngine) {
  StopScanning();
  // The item lacks its digests, so hashing would be due first. The stop must be noticed before the
  // callback is asked about engine 1.
  _nrx_smart_ptr_t<IJZScanItem> item = MemItem({1, 2}, "abc", false);
  ScanTaskFor(item)->Run(nullptr);
  EXPECT_TRUE(callback.Queries().empty());
  EXPECT_EQ(StepsAsTable(callback.Steps()), (std::vector<std::vector<int>>{{1, kStepStopped, 1}}));
}

TEST_F(ScanTaskTest, ABatchStartedWhileStoppedAnswersEveryItemAsStoppedUnscanned) {
  StopScanning();
  std::vector<_nrx_smart_ptr_t<IJZScanItem>> items = {MemItem({1, 2}), MemItem({1, 2}),
                                                      MemItem({1})};
  Impl(items[1].Get())->SetScanCallBack(nullptr);
  _nrx_smart_ptr_t<ITask> task;
  ASSERT_EQ(MakeObject<CNetScanTask>(task), NRX_S_OK);
  static_cast<CNetScanTask*>(task.Get())->SetBatch(CNetScanTask::ItemList(items));
  task->Run(nullptr);
  // Both reports have last 1, although the first item had engine 2 left: a stop ends the item, not
  // just the step.
  EXPECT_EQ(StepsAsTable(callback.Steps()),
            (std::vector<std::vector<int>>{{0, kStepStopped, 1}, {0, kStepStopped, 1}}));
  for (const auto& item : items) EXPECT_EQ(Impl(item.Get())->CurrentScannerId(), 1);
}

}  // namespace
}  // namespace testing_support
