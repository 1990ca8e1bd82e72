// Shared pieces of the task and task-monitor tests: a step callback that records every call, a
// scan-pool task that blocks until released, an observer that counts task ends, and makers of items
// bound to a callback.
#ifndef TESTS_SCAN_TASK_TEST_SUPPORT_H_
#define TESTS_SCAN_TASK_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "item_test_support.h"
#include "scan/items/scan_callbacks.h"
#include "scan/manager/task_monitor.h"

namespace testing_support {

// One call of ISCanCallBack::OnScanStep.
struct StepReport {
  bool from_scan_task;
  IJZScanItem* item;
  int mode;
  bool last;
  std::thread::id thread;
};

// Answers QueryScanMode with `mode_for` (2 for every engine unless set) and OnScanStep with `last`,
// as the scan manager does for a step it lets continue; records both. `on_step`, when set, runs
// on the reporting thread before the report is recorded, so once WaitForSteps has seen a report
// its `on_step` has ended and cannot reach anything of a test body that has returned.
class RecordingCallBack : public ISCanCallBack {
 public:
  std::function<int(int32_t engine_id)> mode_for = [](int32_t) { return kStepScanHere; };
  std::function<void(const StepReport&)> on_step;

  int QueryScanMode(IJZScanItem*, int32_t engine_id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    queries_.push_back(engine_id);
    return mode_for(engine_id);
  }
  bool OnScanStep(bool from_scan_task, _nrx_smart_ptr_t<IJZScanItem> item, int mode,
                  bool last) override {
    StepReport report{from_scan_task, item.Get(), mode, last, std::this_thread::get_id()};
    if (on_step) on_step(report);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      steps_.push_back(report);
    }
    changed_.notify_all();
    return last;
  }

  std::vector<int32_t> Queries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queries_;
  }
  std::vector<StepReport> Steps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return steps_;
  }
  // Waits (at most a generous while, so a fault fails instead of hanging) until `count` reports
  // came; true when they did.
  bool WaitForSteps(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return steps_.size() >= count; });
  }
  // How many reports each item got.
  std::map<IJZScanItem*, int> ReportsPerItem() {
    std::map<IJZScanItem*, int> counts;
    for (const StepReport& report : Steps()) ++counts[report.item];
    return counts;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int32_t> queries_;
  std::vector<StepReport> steps_;
};

// A one-shot latch with a bounded wait.
class Latch {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// A scan-pool task that keeps its worker busy until `release` opens; it tells its observer that a
// task of kind 2 ended, as a scan task does.
class BlockerTask : public Base::CNrxInterfaceImpl<BlockerTask, ITaskInner,
                                                   Base::default_object_creator<BlockerTask>> {
 public:
  BlockerTask(Latch* started, Latch* release) : started_(started), release_(release) {}
  ~BlockerTask() override {
    if (observer_ != nullptr) observer_->OnTaskFinished(CThreadTaskMonitor::kScanTaskKind);
  }
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return Base::AnswerInterface(this, static_cast<ITaskInner*>(this), iid, out,
                                 {&IID_ITask, &IID_ITaskInner, &IID_ISmartUnknown});
  }
  int Run(IThreadPool*) override {
    started_->Open();
    release_->Wait();
    return 0;
  }
  bool SetObserver(ITaskObserver* observer) override {
    observer_ = observer;
    return true;
  }

 private:
  Latch* started_;
  Latch* release_;
  ITaskObserver* observer_ = nullptr;
};

// Counts the ends it is told of, by kind.
class CountingObserver : public ITaskObserver {
 public:
  int OnTaskFinished(int kind) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ends_[kind];
    return 1;
  }
  int Ends(int kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ends_[kind];
  }

 private:
  std::mutex mutex_;
  std::map<int, int> ends_;
};

// Items as the scan manager builds them: content, basic information, engine list and the step
// callback.
class TaskTest : public ItemTest {
 protected:
  // A memory item holding `bytes`, whose basic information carries `digests` when set.
  _nrx_smart_ptr_t<IJZScanItem> MemItem(const std::vector<unsigned>& engines,
                                        const std::string& bytes = "abc",
                                        bool with_digests = true) {
    _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
    _nrx_smart_ptr_t<IJzFileContent> content = NewContent();
    Impl(content.Get())->SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    item->SetContent(content.Get());
    _nrx_smart_ptr_t<IASBundle> info =
        with_digests ? Bag({}, {{"file_path", L"Mem"}, {"file_md5", L"m"}, {"file_sha1", L"s"}})
                     : Bag({}, {{"file_path", L"Mem"}});
    item->SetBasicInfo(info.Get());
    Impl(item.Get())->SetScannerList(engines);
    Impl(item.Get())->SetScanCallBack(&callback);
    return item;
  }

  RecordingCallBack callback;
};

}  // namespace testing_support

#endif  // TESTS_SCAN_TASK_TEST_SUPPORT_H_
