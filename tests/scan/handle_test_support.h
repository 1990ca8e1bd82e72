// Shared pieces of the handling tests: a local engine whose handling answers are scripted
// and whose calls are recorded, the settings handling reads, and detected results with
// their scan items as a scan leaves them.
#ifndef TESTS_SCAN_HANDLE_TEST_SUPPORT_H_
#define TESTS_SCAN_HANDLE_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/result/jz_result_impl.h"
#include "base/bags/common_bundle.h"
#include "base/config/conf_helper.h"
#include "base/object/single_instance.h"
#include "jz_item_keys.h"
#include "jz_scanner.h"
#include "scan/handling/handle_engine_step.h"
#include "scan/items/scan_item.h"
#include "scan/profile/engine_use_gate.h"
#include "scan/results/handle_result_helper.h"
#include "temp_sdk_root.h"

namespace handle_testing {

// One instance, lent to every caller; records each property and handling call in order.
class FakeInstance : public IScannerInstance {
 public:
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override { return --references; }
  HRESULT SetProperty(const wchar_t* key, const wchar_t* value) override {
    std::wstring key_text = key;
    // The archive filter's address is a pointer, not text.
    std::wstring entry = key_text == L"JzSetFileTypeJudgePtr" ? key_text : key_text + L"=" + value;
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(entry);
    return 0;
  }
  HRESULT Scan(IJZScanItem**, int32_t) override { return 0; }
  int32_t Handle(IJZScanItem** items, uint32_t count) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      calls.push_back(L"Handle");
    }
    ++handled;
    return count == 1 && on_handle ? on_handle(items[0]) : 1;
  }

  std::vector<std::wstring> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }

  std::atomic<uint32_t> references{1};
  std::atomic<int> handled{0};
  // The engine's answer for the item; may report members on it. 1 when unset.
  std::function<int32_t(IJZScanItem*)> on_handle;
  std::mutex mutex;
  std::vector<std::wstring> calls;
};

// An engine that lends its one instance whenever it is asked and counts lending.
class FakeEngine : public IJzScanner {
 public:
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  HRESULT SetOption(const wchar_t*, const wchar_t*) override { return 0; }
  HRESULT Init(INrxXmlNode*) override { return 0; }
  HRESULT Uninit() override { return 0; }
  HRESULT SetScannerId(uint32_t) override { return 0; }
  HRESULT SetInstanceCount(uint32_t) override { return 0; }
  int32_t AcquireInstance(IScannerInstance** out) override {
    instance.AddRef();
    *out = &instance;
    ++lent;
    return JZ_ACQUIRE_LENT;
  }
  HRESULT ReleaseInstance(IScannerInstance* given) override {
    if (given == &instance) ++returned;
    return 0;
  }
  HRESULT Reload() override { return 0; }

  FakeInstance instance;
  std::atomic<int> lent{0};
  std::atomic<int> returned{0};
};

inline FakeEngine*& CurrentEngine() {
  static FakeEngine* engine = nullptr;
  return engine;
}
inline IJzScanner* FindCurrentEngine() { return CurrentEngine(); }

// Reports a member's handling answer on the item, as the local engine does.
inline void ReportMember(IJZScanItem* item, const wchar_t* name, int32_t ret) {
  _nrx_smart_ptr_t<IASBundle> bag = MakeASBundle();
  bag->SetWString(item_keys::kFileName, name);
  bag->SetInt32(item_keys::kSubstreamHandleRet, ret);
  item->SetSubstreamHandleResult(bag.Get());
}

// The fake as the local engine of every handling step, with the engine gate open, while
// it lives.
class ScriptedLocalEngine : public FakeEngine {
 public:
  ScriptedLocalEngine() {
    CurrentEngine() = this;
    CHandleEngineStep::SetEngineFinderForTesting(&FindCurrentEngine);
    CEngineUseGate::Instance().Open();
  }
  ~ScriptedLocalEngine() {
    CEngineUseGate::Instance().Close();
    CHandleEngineStep::SetEngineFinderForTesting(nullptr);
    CurrentEngine() = nullptr;
  }
};

// Every case runs with a scripted local engine and settings of its own. REQUIRES: the base
// library is up for the executable (LogCapture).
class HandleTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadSettings({}); }

  // Settings with "package_found_virus_continue" 1 and four handler threads, changed by
  // `overrides` (keys of [scan] or [handle], as named).
  void LoadSettings(const std::map<std::string, std::string>& overrides) {
    std::map<std::string, std::string> scan = {{"package_found_virus_continue", "1"}};
    std::map<std::string, std::string> handle = {{"handlerthread", "4"}};
    for (const auto& entry : overrides) {
      bool in_scan = entry.first == "package_found_virus_continue";
      (in_scan ? scan : handle)[entry.first] = entry.second;
    }
    std::string text = "[scan]\n";
    for (const auto& entry : scan) text += entry.first + "=" + entry.second + "\n";
    text += "[handle]\n";
    for (const auto& entry : handle) text += entry.first + "=" + entry.second + "\n";
    files_.Write("jzsdk.ini", text);
    CJzConfHelper* settings = Base::single_instance<CJzConfHelper>::instance();
    ASSERT_NE(settings, nullptr);
    settings->Load((files_.path() + "jzsdk.ini").c_str());
  }

  // A detected result as a scan leaves it: its item (engines 1 and 2, the local engine's
  // report of each member) and one sub-result per member.
  static JzResultImpl* DetectedResult(const std::vector<std::wstring>& members = {}) {
    _nrx_smart_ptr_t<IJZScanItem> item;
    EXPECT_EQ(CJzScanItem::CreateInstance(item.ReleaseAndGetAddressOf()), NRX_S_OK);
    CJzScanItem* impl = static_cast<CJzScanItem*>(item.Get());
    impl->SetScannerList({1, 2});
    for (const std::wstring& member : members) {
      _nrx_smart_ptr_t<IASBundle> report = MakeASBundle();
      report->SetInt32(item_keys::kIsSubstreamVirus, 1);
      report->SetWString(item_keys::kFileName, member.c_str());
      report->SetInt32(item_keys::kRiskOrder, 1);
      item->AddScannerResult(2, report.Get());
    }
    JzResultImpl* result = CreateJzResult("/samples/found", true, 0, "virus", "main");
    EXPECT_NE(result, nullptr);
    result->SetScanItem(item.Get());
    for (const std::wstring& member : members) {
      CHandleResultHelper::AddSubResult(
          result, CreateJzSubResult(std::string(member.begin(), member.end()), "virus", "main"));
    }
    return result;
  }
  static JzResultImpl* SafeResult() { return CreateJzResult("/samples/clean", false, 0, "", ""); }

  // The member statuses of `result`, in list order.
  static std::vector<long> MemberStatuses(IJzResult* result) {
    std::vector<long> statuses;
    for (unsigned index = 0; index < result->GetSubResultCount(); ++index) {
      IJzSubResult* sub = nullptr;
      result->GetSubResult(static_cast<int>(index), &sub);
      statuses.push_back(sub != nullptr ? sub->GetStatus() : -1);
    }
    return statuses;
  }

  ScriptedLocalEngine engine;

 private:
  testing_support::TempSdkRoot files_;
};

// Collects asynchronous answers: which result came, on which thread, in order.
class Answers {
 public:
  std::function<void(IJzResult*)> Callback(int tag) {
    return [this, tag](IJzResult* result) {
      std::lock_guard<std::mutex> lock(mutex_);
      answers_.push_back({tag, result, std::this_thread::get_id()});
      changed_.notify_all();
    };
  }
  struct Answer {
    int tag;
    IJzResult* result;
    std::thread::id thread;
  };
  // Waits (a generous while) for `count` answers; true when they came.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return answers_.size() >= count; });
  }
  std::vector<Answer> Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Answer> answers_;
};

}  // namespace handle_testing

#endif  // TESTS_SCAN_HANDLE_TEST_SUPPORT_H_
