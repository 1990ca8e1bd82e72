// Borrowing engine instances: the waits between answers, the ends of the wait, what the
// holder gives back, and the line each scan call logs.
#include "scan/profile/scanner_holder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "base/bags/common_bundle.h"
#include "jz_item_keys.h"
#include "log_capture.h"
#include "scan/items/scan_item.h"

namespace {

using testing_support::LogCapture;

// A scripted engine lends one counted instance, AcquireScanner asks it until it lends, fails or is
// stopped, and the holder then passes calls on to the instance until its destructor gives it back.
// The fakes count what was asked, lent and returned, so the tests can check that loans and returns
// balance. Sleeps are recorded instead of slept, except in the test that uses the default sleeper.
// The log capture registered here serves the checks of the scan lines.
const auto* log_environment = ::testing::AddGlobalTestEnvironment(new LogCapture);

// An instance on the test's stack; the test holds its first reference.
class FakeInstance : public IScannerInstance {
 public:
  uint32_t AddRef() override { return ++references; }
  // Counts without deleting, because the object lives inside a FakeEngine on the stack.
  uint32_t Release() override { return --references; }
  HRESULT SetProperty(const wchar_t* key, const wchar_t* value) override {
    properties.push_back(std::wstring(key) + L"=" + value);
    // The fake's answers 7, 8, 1 and 9 differ from the -1 of an empty holder, so a test can tell
    // that a call reached the instance.
    return 7;
  }
  HRESULT Scan(IJZScanItem**, int32_t count) override {
    scanned_counts.push_back(count);
    return 8;
  }
  int32_t Handle(IJZScanItem**, uint32_t count) override { return count == 1 ? 1 : 9; }

  uint32_t references = 1;
  std::vector<std::wstring> properties;
  std::vector<int32_t> scanned_counts;
};

// An engine that answers AcquireInstance from a script (1 once the script is used up) and
// counts what it lent and took back.
class FakeEngine : public IJzScanner {
 public:
  explicit FakeEngine(std::deque<int32_t> script = {}) : answers(std::move(script)) {}
  // Fixed answers, since the test's stack decides how long the engine lives. References to the
  // engine are not checked, those to the instance are.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  HRESULT SetOption(const wchar_t*, const wchar_t*) override { return NRX_S_OK; }
  HRESULT Init(INrxXmlNode*) override { return NRX_S_OK; }
  HRESULT Uninit() override { return NRX_S_OK; }
  HRESULT SetScannerId(uint32_t) override { return NRX_S_OK; }
  HRESULT SetInstanceCount(uint32_t) override { return NRX_S_OK; }
  // With a script of {JZ_ACQUIRE_ALL_LENT} the first call answers that and leaves the out pointer
  // alone; the second finds the script empty and lends.
  int32_t AcquireInstance(IScannerInstance** out) override {
    ++asked;
    int32_t answer = JZ_ACQUIRE_LENT;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    if (answer == JZ_ACQUIRE_LENT) {
      // The reference handed out with the loan; whoever borrows must release it as well as return
      // the instance.
      instance.AddRef();
      *out = &instance;
      ++lent;
    }
    return answer;
  }
  HRESULT ReleaseInstance(IScannerInstance* given) override {
    if (given == &instance) ++returned;
    return NRX_S_OK;
  }
  HRESULT Reload() override { return NRX_S_OK; }

  std::deque<int32_t> answers;
  FakeInstance instance;
  int asked = 0;
  int lent = 0;
  int returned = 0;
};

// The sleeps AcquireScanner asked for, in order.
std::vector<uint32_t>* recorded_sleeps = nullptr;
// The sleeper is passed as a plain function, which cannot capture the fixture, so it reaches the
// current test's list through a global pointer.
void RecordSleep(uint32_t milliseconds) { recorded_sleeps->push_back(milliseconds); }

class AcquireScannerTest : public ::testing::Test {
 protected:
  // Must be set before the first recorded sleep, because RecordSleep dereferences the pointer
  // unchecked.
  void SetUp() override { recorded_sleeps = &sleeps_; }
  void TearDown() override { recorded_sleeps = nullptr; }

  AcquireResult Acquire(FakeEngine& engine, CScannerHolder& holder, const StopCheck& stop = {}) {
    return AcquireScanner(&engine, JZ_ENGINE_ID_LOCAL, holder, stop, &RecordSleep);
  }

  std::vector<uint32_t> sleeps_;
};

// Each script entry costs one question, and one more is needed for the loan. The fourth script has
// three entries, so the engine is asked four times and the sleeps are 10, 1000 and 10.
TEST_F(AcquireScannerTest, WaitsTenMsPerAllLentAndOneSecondPerTryLater) {
  struct Case {
    std::deque<int32_t> script;
    std::vector<uint32_t> sleeps;
  };
  const Case cases[] = {
      {{}, {}},
      {{JZ_ACQUIRE_ALL_LENT, JZ_ACQUIRE_ALL_LENT}, {10, 10}},
      {{JZ_ACQUIRE_TRY_LATER}, {1000}},
      {{JZ_ACQUIRE_ALL_LENT, JZ_ACQUIRE_TRY_LATER, JZ_ACQUIRE_ALL_LENT}, {10, 1000, 10}},
      {{0, 4, 0x7fffffff}, {}},  // other answers are asked again at once
  };
  for (const Case& c : cases) {
    sleeps_.clear();
    FakeEngine engine(c.script);
    {
      CScannerHolder holder;
      ASSERT_EQ(Acquire(engine, holder), AcquireResult::kLent);
      EXPECT_EQ(sleeps_, c.sleeps);
      EXPECT_EQ(engine.asked, static_cast<int>(c.script.size()) + 1);
      EXPECT_EQ(holder.Scan(nullptr, 3), 8);  // the instance is in the holder
      EXPECT_EQ(engine.returned, 0);
    }
    // The holder's end gives the instance back and drops its reference.
    EXPECT_EQ(engine.lent, 1);
    EXPECT_EQ(engine.returned, 1);
    EXPECT_EQ(engine.instance.references, 1u);
  }
}

// The first answer asks for a wait and the second is negative, so the engine is asked exactly
// twice. INT32_MIN covers the lower end of the negative range.
TEST_F(AcquireScannerTest, FailureAnswerEndsTheWaitAtOnce) {
  for (const int32_t failure : {-1, static_cast<int32_t>(NRX_E_FAIL), INT32_MIN}) {
    FakeEngine engine({JZ_ACQUIRE_ALL_LENT, failure});
    {
      CScannerHolder holder;
      EXPECT_EQ(Acquire(engine, holder), AcquireResult::kEngineFailed);
      EXPECT_EQ(holder.Scan(nullptr, 1), -1);
    }
    EXPECT_EQ(engine.asked, 2);
    EXPECT_EQ(engine.lent, 0);
    EXPECT_EQ(engine.returned, 0);
  }
}

// An engine that never lends must not keep a task from seeing a stop or a shutdown.
TEST_F(AcquireScannerTest, StopCheckEndsAnEndlessWait) {
  for (const int32_t answer : {JZ_ACQUIRE_ALL_LENT, JZ_ACQUIRE_TRY_LATER, 0}) {
    sleeps_.clear();
    // The script is long but finite. A wait that ignored the stop would end in a loan after 100
    // answers and fail the test instead of hanging it.
    FakeEngine engine(std::deque<int32_t>(100, answer));
    int checks = 0;
    {
      CScannerHolder holder;
      EXPECT_EQ(Acquire(engine, holder, [&checks] { return ++checks == 5; }),
                AcquireResult::kStopped);
      EXPECT_EQ(holder.SetProperty(L"k", L"v"), -1);
    }
    EXPECT_EQ(checks, 5);
    // The fifth check stops the wait, so at most five questions fit in, whether a round asks the
    // engine or the check first.
    EXPECT_LT(engine.asked, 6);
    EXPECT_EQ(engine.lent, 0);
    EXPECT_EQ(engine.returned, 0);
  }
}

TEST_F(AcquireScannerTest, StopIsNotAskedWhenTheFirstAnswerLends) {
  FakeEngine engine;
  CScannerHolder holder;
  // The check would stop at once, so kLent shows that an immediate loan wins over a pending stop.
  EXPECT_EQ(Acquire(engine, holder, [] { return true; }), AcquireResult::kLent);
}

TEST_F(AcquireScannerTest, UnknownEngineLeavesAnEmptyHolderThatCallsNothing) {
  const size_t mark = LogCapture::Text().size();
  {
    CScannerHolder holder;
    EXPECT_EQ(AcquireScanner(nullptr, JZ_ENGINE_ID_CLOUD, holder, {}, &RecordSleep),
              AcquireResult::kNoEngine);
    EXPECT_EQ(holder.SetProperty(L"k", L"v"), -1);
    EXPECT_EQ(holder.Scan(nullptr, 1), -1);
    IJZScanItem* none = nullptr;
    EXPECT_EQ(holder.Handle(&none, 1), -1);
    EXPECT_EQ(holder.Acquire(2), -1);  // no engine bound
  }
  EXPECT_TRUE(sleeps_.empty());
  // A refused Scan must not leave a line either, or the log would show a scan that did not happen.
  EXPECT_EQ(LogCapture::TextSince(mark).find("scanner["), std::string::npos);
}

TEST_F(AcquireScannerTest, AcquiringAgainGivesTheEarlierInstanceBack) {
  FakeEngine engine;
  CScannerHolder holder;
  ASSERT_EQ(Acquire(engine, holder), AcquireResult::kLent);
  EXPECT_EQ(holder.Acquire(JZ_ENGINE_ID_LOCAL), JZ_ACQUIRE_LENT);
  EXPECT_EQ(engine.lent, 2);
  EXPECT_EQ(engine.returned, 1);
  // One reference is the test's own and one belongs to the second loan; the first loan's reference
  // has been dropped along with its return.
  EXPECT_EQ(engine.instance.references, 2u);
}

TEST_F(AcquireScannerTest, PropertiesAndHandlingReachTheInstance) {
  FakeEngine engine;
  CScannerHolder holder;
  ASSERT_EQ(Acquire(engine, holder), AcquireResult::kLent);
  EXPECT_EQ(holder.SetProperty(JZ_PROP_ONLY_REPAIR, L"1"), 7);
  IJZScanItem* none = nullptr;
  EXPECT_EQ(holder.Handle(&none, 1), 1);
  EXPECT_EQ(engine.instance.properties, std::vector<std::wstring>{L"JzSetOnlyRepair=1"});
}

// The default sleeper goes through the base library.
TEST(AcquireScannerThroughBase, LendsAfterARealWait) {
  FakeEngine engine({JZ_ACQUIRE_ALL_LENT});
  CScannerHolder holder;
  // No sleeper is passed, so the one scripted refusal causes a real wait before the second
  // question is answered with a loan.
  EXPECT_EQ(AcquireScanner(&engine, JZ_ENGINE_ID_CLOUD, holder, {}), AcquireResult::kLent);
  EXPECT_EQ(engine.asked, 2);
}

_nrx_smart_ptr_t<IJZScanItem> ItemWithPath(const wchar_t* path) {
  _nrx_smart_ptr_t<IJZScanItem> item;
  EXPECT_EQ(CJzScanItem::CreateInstance(item.ReleaseAndGetAddressOf()), NRX_S_OK);
  // A null path leaves the item without basic information, which is a different case from an empty
  // path.
  if (path != nullptr && item) {
    _nrx_smart_ptr_t<IASBundle> info = MakeASBundle();
    info->SetWString(item_keys::kFilePath, path);
    item->SetBasicInfo(info.Get());
  }
  return item;
}

// The milliseconds between the pieces vary; the rest of the line is fixed.
bool LoggedLine(size_t mark, const std::string& head) {
  const std::string text = LogCapture::TextSince(mark);
  const size_t at = text.find(head + " time : [");
  if (at == std::string::npos) return false;
  const size_t end = text.find("]ms", at);
  // Nine is the length of " time : [", so this is the position of the first digit.
  const size_t digits = at + head.size() + 9;
  // Demands at least one digit and nothing but digits up to "]ms".
  return end != std::string::npos && end > digits &&
         text.find_first_not_of("0123456789", digits) == end;
}

TEST_F(AcquireScannerTest, EachScanCallLogsItsEngineItsItemsAndItsTime) {
  FakeEngine cloud;
  FakeEngine local;

  const size_t batch_mark = LogCapture::Text().size();
  {
    CScannerHolder holder;
    ASSERT_EQ(AcquireScanner(&cloud, JZ_ENGINE_ID_CLOUD, holder, {}, &RecordSleep),
              AcquireResult::kLent);
    // Null items are enough here, because the line for a batch gives the item count and no path.
    std::vector<IJZScanItem*> batch(15, nullptr);
    EXPECT_EQ(holder.Scan(batch.data(), 15), 8);
  }
  EXPECT_EQ(cloud.instance.scanned_counts, std::vector<int32_t>{15});
  EXPECT_TRUE(LoggedLine(batch_mark, "scanner[1] itemcount[15]")) << LogCapture::Text();
  EXPECT_EQ(LogCapture::Count(LogCapture::TextSince(batch_mark), "scanner["), 1);

  struct Case {
    const wchar_t* path;  // null: no basic information at all
    std::string head;
  };
  const Case cases[] = {
      {L"/data/sample.bin", "scanner[2] path[/data/sample.bin]"},
      {nullptr, "scanner[2] path[]"},
  };
  for (const Case& c : cases) {
    _nrx_smart_ptr_t<IJZScanItem> item = ItemWithPath(c.path);
    ASSERT_TRUE(item);
    IJZScanItem* items[] = {item.Get()};
    // A mark for each case keeps the line of the path case from satisfying the search of the case
    // without information.
    const size_t mark = LogCapture::Text().size();
    CScannerHolder holder;
    ASSERT_EQ(AcquireScanner(&local, JZ_ENGINE_ID_LOCAL, holder, {}, &RecordSleep),
              AcquireResult::kLent);
    EXPECT_EQ(holder.Scan(items, 1), 8);
    EXPECT_TRUE(LoggedLine(mark, c.head)) << LogCapture::TextSince(mark);
  }
}

}  // namespace
