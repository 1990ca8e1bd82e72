// What both engines share: lending at most their instance count at once, from any thread,
// taking back only what they lent; and the journal of what they were told.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine_test_support.h"

namespace engine_test {
namespace {

// The parameter is a pointer to a class id, so each TEST_P below runs once for every id given to
// the suite at the end of the cases.
class LendingTest : public EngineTest, public ::testing::WithParamInterface<const IID*> {
 protected:
  // The base set-up comes first because creating and initialising an engine needs what it
  // prepares. A fatal failure here makes gtest skip the test body, so the cases use engine_
  // without a null check.
  void SetUp() override {
    EngineTest::SetUp();
    engine_ = NewInitialisedEngine(*GetParam(), "");
    ASSERT_NE(engine_, nullptr);
  }
  // Borrowed from the fixture, whose list holds the reference and drops it in TearDown. A case
  // must not Release it.
  IJzScanner* engine_ = nullptr;
};

TEST_P(LendingTest, LendsAtMostTheInstanceCountAndReusesWhatComesBack) {
  ASSERT_EQ(engine_->SetInstanceCount(2), NRX_S_OK);
  IScannerInstance* first = nullptr;
  {
    // With a count of 2, a and b get the two instances and c is refused with a null pointer. The
    // block ends the three loans before the next borrow; c has nothing to give back.
    Borrowed a(engine_);
    Borrowed b(engine_);
    Borrowed c(engine_);
    EXPECT_EQ(a.answer(), JZ_ACQUIRE_LENT);
    EXPECT_EQ(b.answer(), JZ_ACQUIRE_LENT);
    EXPECT_EQ(c.answer(), JZ_ACQUIRE_ALL_LENT);
    EXPECT_EQ(c.get(), nullptr);
    EXPECT_NE(a.get(), b.get());
    // Kept for comparing addresses only; the loan ends with the block.
    first = a.get();
  }
  Borrowed again(engine_);
  EXPECT_EQ(again.answer(), JZ_ACQUIRE_LENT);
  Borrowed other(engine_);
  // Both places are lent again here, so the earlier instance must be one of the two. Which of them
  // gets it is left open.
  EXPECT_TRUE(again.get() == first || other.get() == first);
}

// No count is set after Init, so the second borrow being refused shows that the starting count is
// one.
TEST_P(LendingTest, LendsOneInstanceUntilTheCountIsSet) {
  Borrowed a(engine_);
  Borrowed b(engine_);
  EXPECT_EQ(a.answer(), JZ_ACQUIRE_LENT);
  EXPECT_EQ(b.answer(), JZ_ACQUIRE_ALL_LENT);
}

TEST_P(LendingTest, RefusesACountOfZeroAndKeepsTheLastCount) {
  ASSERT_EQ(engine_->SetInstanceCount(2), NRX_S_OK);
  EXPECT_EQ(engine_->SetInstanceCount(0), NRX_E_INVALIDARG);
  // a has to stay lent while b is taken. Had the refused zero reset the count to one, b would find
  // everything lent.
  Borrowed a(engine_);
  Borrowed b(engine_);
  EXPECT_EQ(b.answer(), JZ_ACQUIRE_LENT);
}

TEST_P(LendingTest, TakesBackOnlyInstancesItLent) {
  // A second engine of the same class, so the refusal turns on which engine lent the instance and
  // not on its type.
  IJzScanner* other_engine = NewInitialisedEngine(*GetParam(), "");
  ASSERT_NE(other_engine, nullptr);
  Borrowed foreign(other_engine);
  ASSERT_EQ(foreign.answer(), JZ_ACQUIRE_LENT);
  EXPECT_EQ(engine_->ReleaseInstance(foreign.get()), NRX_E_INVALIDARG);
  EXPECT_EQ(engine_->ReleaseInstance(nullptr), NRX_E_INVALIDARG);
  EXPECT_LT(engine_->AcquireInstance(nullptr), 0);

  // Held by a raw pointer because Borrowed would give it back a second time in its destructor.
  IScannerInstance* instance = nullptr;
  ASSERT_EQ(engine_->AcquireInstance(&instance), JZ_ACQUIRE_LENT);
  EXPECT_EQ(engine_->ReleaseInstance(instance), NRX_S_OK);
  EXPECT_EQ(engine_->ReleaseInstance(instance), NRX_E_INVALIDARG);  // already back
  // ReleaseInstance ends the loan but leaves the caller's reference, which also kept the pointer
  // valid for the second call above.
  instance->Release();
}

TEST_P(LendingTest, ConcurrentBorrowersNeverHoldMoreThanTheCount) {
  constexpr uint32_t kCount = 3;
  ASSERT_EQ(engine_->SetInstanceCount(kCount), NRX_S_OK);
  std::atomic<int> holding{0};
  std::atomic<int> most{0};
  // One counter for each of the 8 threads. A thread writes its own element only, so plain ints
  // need no lock, and the expectations are checked on the main thread.
  std::vector<int> faults(8, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < faults.size(); ++t) {
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 300; ++round) {
        IScannerInstance* instance = nullptr;
        const int32_t answer = engine_->AcquireInstance(&instance);
        // Expected with 8 threads after 3 instances, so it is no fault; the round is simply used
        // up.
        if (answer == JZ_ACQUIRE_ALL_LENT) {
          std::this_thread::yield();
          continue;
        }
        if (answer != JZ_ACQUIRE_LENT || instance == nullptr) {
          ++faults[t];
          continue;
        }
        const int now = ++holding;
        // Raises most to now unless it is already as high. A failed exchange reloads seen: with
        // now 3 and seen 1, another thread storing 2 causes one more try, while one storing 3 ends
        // the loop.
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // Must come before ReleaseInstance. Otherwise another thread could borrow the returned
        // instance and count itself first, and holding would show 4 with only 3 lent.
        --holding;
        if (engine_->ReleaseInstance(instance) != NRX_S_OK) ++faults[t];
        instance->Release();
      }
    });
  }
  // Joining makes the threads' writes to faults visible here, so the counters are read only
  // afterwards.
  for (std::thread& thread : threads) thread.join();
  for (const int count : faults) EXPECT_EQ(count, 0);
  EXPECT_LE(most.load(), static_cast<int>(kCount));
  // Guards against an empty pass: if every acquire had answered that all are lent, no fault would
  // be counted and most would still be 0.
  EXPECT_GE(most.load(), 1);
}

TEST_P(LendingTest, AnInstanceStillLentOutlivesItsEngine) {
  // CreateEngine and not NewEngine, because the case releases the engine itself and the fixture
  // would release it again.
  IJzScanner* engine = CreateEngine(*GetParam());
  ASSERT_NE(engine, nullptr);
  ASSERT_EQ(engine->Init(nullptr), NRX_S_OK);
  IScannerInstance* instance = nullptr;
  ASSERT_EQ(engine->AcquireInstance(&instance), JZ_ACQUIRE_LENT);
  // Zero means the engine is gone while its instance is still lent; the caller's reference alone
  // carries the instance through the scan below.
  EXPECT_EQ(engine->Release(), 0u);
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem(ContentKind::kBuffer, "text");
  IJZScanItem* items[] = {item.Get()};
  EXPECT_EQ(instance->Scan(items, 1), NRX_S_OK);
  EXPECT_EQ(instance->Release(), 0u);
}

TEST_P(LendingTest, AnEngineReleasedWithAnInstanceLentFreesIt) {
  IJzScanner* engine = CreateEngine(*GetParam());
  ASSERT_NE(engine, nullptr);
  IScannerInstance* instance = nullptr;
  // Acquired without Init, so lending does not depend on it. The loan is never ended with
  // ReleaseInstance; only the caller's reference is dropped.
  ASSERT_EQ(engine->AcquireInstance(&instance), JZ_ACQUIRE_LENT);
  EXPECT_EQ(instance->Release(), 1u);  // the engine's reference is left
  EXPECT_EQ(engine->Release(), 0u);    // and goes with the engine
}

INSTANTIATE_TEST_SUITE_P(BothEngines, LendingTest,
                         ::testing::Values(&CLSID_JzLocalEngine, &CLSID_JzCloudEngine),
                         [](const auto& info) {
                           // Compares the ids themselves, not their addresses. Any id other than
                           // the local one is named "Cloud", so a third engine needs its own name
                           // here: gtest wants unique suffixes.
                           return *info.param == CLSID_JzLocalEngine ? "Local" : "Cloud";
                         });

using JournalTest = EngineTest;

TEST_F(JournalTest, KeepsWhatTheEngineWasToldInOrder) {
  const std::string journal = ScratchPath("journal.txt");
  IJzScanner* engine = NewInitialisedEngine(CLSID_JzLocalEngine, "journal=\"" + journal + "\"");
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->SetScannerId(2), NRX_S_OK);
  EXPECT_EQ(engine->SetOption(L"yak_scanfiles", L"-1"), NRX_S_OK);
  // One wide character outside ASCII. The journal holds it as UTF-8, so U+626B is expected below
  // as the three bytes e6 89 ab.
  EXPECT_EQ(engine->SetOption(L"scanner_opt_zce_combo", L"\x626b"), NRX_S_OK);
  EXPECT_EQ(engine->SetInstanceCount(9), NRX_S_OK);
  {
    Borrowed instance(engine);
    ASSERT_EQ(instance.answer(), JZ_ACQUIRE_LENT);
    // The property gets the address of this shared_ptr, not text, so the variable has to live
    // through the scan. The journal shows such a pointer as "set" or "null", while the package
    // level below appears as its text.
    const auto state = ControlState(1);
    instance->SetProperty(JZ_PROP_CONTROL_STATE, reinterpret_cast<const wchar_t*>(&state));
    instance->SetProperty(JZ_PROP_FILE_TYPE_JUDGE, nullptr);
    instance->SetProperty(JZ_PROP_GET_PACKAGE_LEVELS, L"0");
    _nrx_smart_ptr_t<IJZScanItem> a = NewItem(ContentKind::kBuffer, "a");
    _nrx_smart_ptr_t<IJZScanItem> b = NewItem(ContentKind::kBuffer, "b");
    IJZScanItem* items[] = {a.Get(), b.Get()};
    EXPECT_EQ(instance->Scan(items, 2), NRX_S_OK);
    IJZScanItem* one[] = {a.Get()};
    // A buffer has no file to handle: refused, in one journal line.
    EXPECT_EQ(instance->Handle(one, 1), 2);
  }
  EXPECT_EQ(engine->Reload(), NRX_S_OK);
  EXPECT_EQ(engine->Uninit(), NRX_S_OK);
  // The whole list is compared, so an extra or missing line fails too. Borrowing and giving back
  // leave no line, and the scan of two items leaves one.
  EXPECT_EQ(Lines(ReadFile("journal.txt")), (std::vector<std::string>{
                                                "local init",
                                                "local id 2",
                                                "local option yak_scanfiles=-1",
                                                "local option scanner_opt_zce_combo=\xe6\x89\xab",
                                                "local instances 9",
                                                "local property JzControlState=set",
                                                "local property JzSetFileTypeJudgePtr=null",
                                                "local property JzIsGetPackageLevels=0",
                                                "local scan 2",
                                                "local handle - refused no path",
                                                "local reload",
                                                "local uninit",
                                            }));
}

TEST_F(JournalTest, EnginesSharingAJournalNameThemselves) {
  const std::string journal = "journal=\"" + ScratchPath("journal.txt") + "\"";
  IJzScanner* cloud = NewInitialisedEngine(CLSID_JzCloudEngine, journal);
  IJzScanner* local = NewInitialisedEngine(CLSID_JzLocalEngine, journal);
  ASSERT_NE(cloud, nullptr);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(cloud->SetScannerId(1), NRX_S_OK);
  EXPECT_EQ(local->SetScannerId(2), NRX_S_OK);
  // Read while both engines are alive and initialised, so lines must reach the file as calls are
  // made. The second Init must also add to the file and not start it afresh.
  EXPECT_EQ(Lines(ReadFile("journal.txt")),
            (std::vector<std::string>{"cloud init", "local init", "cloud id 1", "local id 2"}));
}

TEST_F(JournalTest, AnEngineWithoutAJournalWritesNone) {
  IJzScanner* engine = NewInitialisedEngine(CLSID_JzCloudEngine, "");
  ASSERT_NE(engine, nullptr);
  // Gives the engine something that it would record if it had a journal.
  EXPECT_EQ(engine->SetOption(L"key", L"value"), NRX_S_OK);
  EXPECT_EQ(ReadFile("journal.txt"), "");
}

}  // namespace
}  // namespace engine_test
