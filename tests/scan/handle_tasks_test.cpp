// The handling tasks: what they ask the local engine, in which order, and what they write
// into the result or the item; and the results and log lines built from handled items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handle_test_support.h"
#include "log_capture.h"
#include "scan/handling/handle_path_task.h"
#include "scan/handling/handle_task.h"

namespace handle_testing {
namespace {

using testing_support::LogCapture;

// Once for the whole handling test executable.
const auto* log_environment = ::testing::AddGlobalTestEnvironment(new LogCapture);

// Records what the tasks report, and how many instances were back with the engine then.
class RecordingCallBack : public IHandleCallBack {
 public:
  explicit RecordingCallBack(FakeEngine& engine) : engine_(engine) {}
  int OnHandled(_nrx_smart_ptr_t<IJZScanItem> item, IJzResult* result) override {
    // The item is stored as a bare pointer, so a report does not keep it alive. The returned count
    // is read at this moment, which lets a test tell whether the instance went back before or
    // after the report.
    reports.push_back({item.Get(), result, engine_.returned.load()});
    return 1;
  }
  int OnPathHandled(_nrx_smart_ptr_t<IJZScanItem> item) override {
    // A path report has no result, so null is stored and the item is what a test compares.
    reports.push_back({item.Get(), nullptr, engine_.returned.load()});
    return 1;
  }
  struct Report {
    IJZScanItem* item;
    IJzResult* result;
    int returned_before;
  };
  std::vector<Report> reports;

 private:
  FakeEngine& engine_;
};

class HandleTaskTest : public HandleTest {
 protected:
  // Runs a result task over the item of `result`, bound as the manager binds it.
  void RunResultTask(JzResultImpl* result) {
    // The result keeps its scan item from DetectedResult, so the task works on that same item
    // rather than on a new one.
    CJzScanItem* item = static_cast<CJzScanItem*>(result->GetScanItem());
    item->SetHandleCallBack(&callback);
    item->SetHandleResult(result);
    _nrx_smart_ptr_t<ITask> task;
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_EQ(MakeObject<CHandleTask>(task), NRX_S_OK);
    static_cast<CHandleTask*>(task.Get())->SetItem(item);
    // Run is called directly, with no thread pool between, so tests read the reports straight
    // after it without waiting.
    task->Run(nullptr);
  }
  // A path item bound as the manager binds it, run by a path task.
  _nrx_smart_ptr_t<IJZScanItem> RunPathTask() {
    _nrx_smart_ptr_t<IJZScanItem> item;
    // EXPECT is used because ASSERT needs a function that returns void, and this one returns the
    // item.
    EXPECT_EQ(CJzScanItem::CreateInstance(item.ReleaseAndGetAddressOf()), NRX_S_OK);
    CJzScanItem* impl = static_cast<CJzScanItem*>(item.Get());
    impl->SetScannerList({2});
    impl->SetHandleCallBack(&callback);
    _nrx_smart_ptr_t<ITask> task;
    EXPECT_EQ(MakeObject<CHandlePathTask>(task), NRX_S_OK);
    static_cast<CHandlePathTask*>(task.Get())->SetItem(item);
    task->Run(nullptr);
    return item;
  }

  // Binds to the engine of the base fixture, which is constructed before this member and destroyed
  // after it.
  RecordingCallBack callback{engine};
};

TEST_F(HandleTaskTest, EngineAnswerDecidesTheHandleStatusAndMembersTakeTheirAnswers) {
  struct Case {
    int32_t engine_answer;
    long status;
  };
  // Only the answer 1 counts as success. 2, 0 and -1 all end as failed, so a positive answer alone
  // is not enough.
  for (const Case& c : {Case{1, JZ_STATUS_HANDLE_SUCCESS}, Case{2, JZ_STATUS_HANDLE_FAILED},
                        Case{0, JZ_STATUS_HANDLE_FAILED}, Case{-1, JZ_STATUS_HANDLE_FAILED}}) {
    engine.instance.on_handle = [&](IJZScanItem* item) {
      // Member answers stay the same in every pass: 0 becomes sub handle success and 2 becomes sub
      // handle failed, whatever the engine answers for the whole item.
      ReportMember(item, L"a.exe", 0);
      ReportMember(item, L"b.exe", 2);
      return c.engine_answer;
    };
    JzResultImpl* result = DetectedResult({L"a.exe", L"b.exe", L"c.exe"});
    RunResultTask(result);
    EXPECT_EQ(result->GetHandleStatus(), c.status) << c.engine_answer;
    // c.exe got no answer from the engine: it stays not handled.
    EXPECT_EQ(MemberStatuses(result),
              (std::vector<long>{JZ_STATUS_SUB_HANDLE_SUCCESS, JZ_STATUS_SUB_HANDLE_FAILED,
                                 JZ_STATUS_NOT_HANDLED}));
    // DetectedResult hands out a bare pointer, so each pass gives up its own result.
    result->Release();
  }
}

TEST_F(HandleTaskTest, ResultTaskSetsThePropertiesInOrderAndReportsBeforeGivingTheInstanceBack) {
  // Goes into [handle], as LoadSettings puts only package_found_virus_continue into [scan]. The
  // package setting keeps its default of 1, which is why both properties below end in 1.
  LoadSettings({{"sdk_only_repair", "1"}});
  JzResultImpl* result = DetectedResult();
  RunResultTask(result);
  // The first entry has no "=value" because the fake records only the key for that property. The
  // properties must all come before Handle, or the engine would work without them.
  EXPECT_EQ(engine.instance.Calls(),
            (std::vector<std::wstring>{L"JzSetFileTypeJudgePtr", L"JzSetOnlyRepair=1",
                                       L"JzSetPackageContinue=1", L"Handle"}));
  ASSERT_EQ(callback.reports.size(), 1u);
  EXPECT_EQ(callback.reports[0].result, result);
  // 0 here and 1 on the next line together fix the order: the report is made while the instance is
  // still lent, and the instance is given back before Run returns.
  EXPECT_EQ(callback.reports[0].returned_before, 0);
  EXPECT_EQ(engine.returned.load(), 1);
  result->Release();
}

TEST_F(HandleTaskTest, PathTaskMarksHandlingByPathAroundTheCallAndKeepsTheAnswerOnTheItem) {
  // Replaces the default 1, so JzSetPackageContinue turns to 0. The repair key is absent from the
  // settings, which gives JzSetOnlyRepair=0.
  LoadSettings({{"package_found_virus_continue", "0"}});
  // The fake answers 1 when nothing is scripted, so 2 shows that the engine's own answer was kept.
  engine.instance.on_handle = [](IJZScanItem*) { return 2; };
  _nrx_smart_ptr_t<IJZScanItem> item = RunPathTask();
  EXPECT_EQ(engine.instance.Calls(),
            (std::vector<std::wstring>{L"JzSetFileTypeJudgePtr", L"JzSetOnlyRepair=0",
                                       L"JzSetPackageContinue=0", L"JzSetHandlleByPath=1",
                                       L"Handle", L"JzSetHandlleByPath=0"}));
  // The path task keeps the number as it came; the result task would turn the same 2 into a failed
  // status.
  EXPECT_EQ(CHandleResultHelper::GetHandleRet(item.Get()), 2);
  ASSERT_EQ(callback.reports.size(), 1u);
  EXPECT_EQ(callback.reports[0].item, item.Get());
  EXPECT_EQ(callback.reports[0].returned_before, 0);
}

TEST_F(HandleTaskTest, WithoutALocalEngineNothingIsAskedAndHandlingFails) {
  // Closed as while the scan manager releases its engines; the finder is never asked.
  CEngineUseGate::Instance().Close();
  JzResultImpl* result = DetectedResult();
  RunResultTask(result);
  EXPECT_EQ(result->GetHandleStatus(), JZ_STATUS_HANDLE_FAILED);
  _nrx_smart_ptr_t<IJZScanItem> item = RunPathTask();
  // With no engine to ask, the item gets -1 in place of an engine answer.
  EXPECT_EQ(CHandleResultHelper::GetHandleRet(item.Get()), -1);
  // The fake lends and counts whenever it is asked, so zero means that neither task reached
  // AcquireInstance.
  EXPECT_EQ(engine.lent.load(), 0);
  EXPECT_TRUE(engine.instance.Calls().empty());
  // One report from each task: a caller hears about the end of handling even when no engine was
  // used.
  EXPECT_EQ(callback.reports.size(), 2u);
  result->Release();
}

TEST_F(HandleTaskTest, TasksWithoutItemOrResultLogAndReportWhatTheyCan) {
  // Taken before the first task runs, so that the waits below look for what these tasks log.
  const size_t mark = LogCapture::Text().size();
  for (bool path_task : {false, true}) {
    _nrx_smart_ptr_t<ITask> task;
    if (path_task) {
      ASSERT_EQ(MakeObject<CHandlePathTask>(task), NRX_S_OK);
    } else {
      ASSERT_EQ(MakeObject<CHandleTask>(task), NRX_S_OK);
    }
    // Without an item there is no callback to reach either, so the log line is the only trace of
    // the run.
    task->Run(nullptr);
  }
  JzResultImpl* result = DetectedResult();
  CJzScanItem* item = static_cast<CJzScanItem*>(result->GetScanItem());
  item->SetHandleCallBack(&callback);
  _nrx_smart_ptr_t<ITask> task;
  ASSERT_EQ(MakeObject<CHandleTask>(task), NRX_S_OK);
  // This item has a callback but no handle result, as SetHandleResult is left out on purpose; the
  // task can then still report, with a null result.
  static_cast<CHandleTask*>(task.Get())->SetItem(item);
  task->Run(nullptr);

  EXPECT_TRUE(LogCapture::WaitFor(mark, "scan item is empty "));
  EXPECT_TRUE(LogCapture::WaitFor(mark, "Handle item is empty "));
  EXPECT_TRUE(LogCapture::WaitFor(mark, "scan result is empty "));
  // Three tasks ran, but only the last had an item with a callback.
  ASSERT_EQ(callback.reports.size(), 1u);
  EXPECT_EQ(callback.reports[0].result, nullptr);
  EXPECT_EQ(engine.lent.load(), 0);
  // The item was never bound to this result for handling, so the result's status stays as it was.
  EXPECT_EQ(result->GetHandleStatus(), JZ_STATUS_NOT_HANDLED);
  result->Release();
}

}  // namespace
}  // namespace handle_testing
