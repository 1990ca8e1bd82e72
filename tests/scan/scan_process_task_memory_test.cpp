// The process task when one allocation of its thread fails, for each allocation of a scan
// in turn: the request is answered exactly once, never as safe, and no stream or pool block
// is left behind (the leak check of the sanitizer build sees a lost stream).
#include <gtest/gtest.h>

#include "failing_operator_new.h"
#include "jzsdk/jzsdk.h"
#include "procmem/process_parse.h"
#include "procmem_probe.h"
#include "scan/tasks/scan_process_task.h"
#include "target_process.h"
#include "task_test_support.h"

namespace testing_support {
namespace {

// More allocations than one scan of the target makes.
constexpr long kMostAllocations = 20000;

// Counts the answers and keeps the last one, taking no memory, so that the armed failure
// falls on the task and never on the recording.
class CountingCallBack : public ISCanCallBack {
 public:
  int QueryScanMode(IJZScanItem*, int32_t) override { return kStepScanHere; }
  bool OnScanStep(bool, _nrx_smart_ptr_t<IJZScanItem>, int mode, bool last) override {
    ++answers;
    last_mode = mode;
    last_was_final = last;
    return last;
  }

  int answers = 0;
  int last_mode = -1;
  bool last_was_final = false;
};

class ScanProcessTaskMemoryTest : public TaskTest {};

TEST_F(ScanProcessTaskMemoryTest, EveryFailedAllocationIsAnsweredOnceAndNeverAsSafe) {
  SKIP_UNLESS_VM_READ_ALLOWED();
  // The reader is chosen once per process: the live one makes its streams on the calling
  // thread, where the failure is armed.
  ASSERT_TRUE(SharedProcessParseOptions([] { return true; }).useProcessVmReadv);
  procmem_test::TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker"}));
  bool reached_the_end = false;
  for (long failing = 1; failing <= kMostAllocations && !reached_the_end; ++failing) {
    SCOPED_TRACE(failing);
    CountingCallBack answers;
    _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
    ASSERT_EQ(item->SetBasicInfo(Bag({}).Get()), NRX_S_OK);
    Impl(item.Get())->SetScanCallBack(&answers);
    _nrx_smart_ptr_t<ITaskInner> task;
    ASSERT_EQ(MakeObject<CScanProcessTask>(task, static_cast<uint64_t>(target.pid())), NRX_S_OK);
    static_cast<CScanProcessTask*>(task.Get())->SetItem(item);
    FailAllocation(failing);
    EXPECT_NO_THROW(task->Run(nullptr));
    reached_the_end = !AllocationFailed();
    FailAllocation(0);
    task = nullptr;
    ASSERT_EQ(answers.answers, 1);
    EXPECT_EQ(answers.last_mode, kStepScanHere);
    EXPECT_TRUE(answers.last_was_final);
    // No local engine is loaded here: even a scan without a failure answers failed.
    const int64_t status = Impl(item.Get())->GetFailureStatus();
    EXPECT_TRUE(status == JZ_STATUS_FAILED || status == JZ_STATUS_OUT_OF_MEMORY) << status;
  }
  EXPECT_TRUE(reached_the_end);
}

}  // namespace
}  // namespace testing_support
