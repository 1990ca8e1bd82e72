// Creation, counting and interface queries of the library's own objects.
#include "base/object/nrx_object_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

class IStep : public ISmartUnknown {
 public:
  virtual int Run() = 0;
};
// Single inheritance throughout: one pointer to this part serves as IStepInner, IStep and
// ISmartUnknown, which lets CStep answer three ids with one cast.
class IStepInner : public IStep {};
class IUnrelated : public ISmartUnknown {};
inline constexpr IID IID_IStep{
    0x6D980C11, 0xC927, 0x4790, {0x93, 0xFE, 0x6B, 0x25, 0xB0, 0x99, 0x90, 0x97}};
inline constexpr IID IID_IStepInner{
    0xDC464C35, 0xE8E8, 0x4250, {0xAF, 0x36, 0xB6, 0x38, 0xBC, 0xF3, 0x56, 0xA3}};
inline constexpr IID IID_IUnrelated{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};

}  // namespace

NRX_BIND_IID(IStep, IID_IStep);
NRX_BIND_IID(IStepInner, IID_IStepInner);
NRX_BIND_IID(IUnrelated, IID_IUnrelated);

namespace {

// Atomic because the two-thread case may destroy an object on either thread. SetUp sets both
// counters back to 0 for each case.
std::atomic<int> constructed{0};
std::atomic<int> destroyed{0};

// A task-like class answering three ids with its one interface part.
class CStep
    : public Base::CNrxInterfaceImpl<CStep, IStepInner, Base::default_object_creator<CStep>> {
 public:
  explicit CStep(bool fail = false) {
    // Thrown before the count goes up, so a failed construction appears in neither counter.
    if (fail) throw std::runtime_error("constructor failure");
    ++constructed;
  }
  ~CStep() override { ++destroyed; }
  int Run() override { return 42; }
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return Base::AnswerInterface(this, static_cast<IStepInner*>(this), iid, out,
                                 {&IID_IStep, &IID_IStepInner, &IID_ISmartUnknown});
  }
};

class ObjectModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    constructed = 0;
    destroyed = 0;
  }
};

TEST_F(ObjectModelTest, NullOutCreatesNothing) {
  EXPECT_EQ(CStep::CreateInstance(nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(constructed, 0);
}

TEST_F(ObjectModelTest, FreshObjectHasOneReferenceAndTheLastReleaseDestroysIt) {
  ISmartUnknown* unknown = nullptr;
  ASSERT_EQ(CStep::CreateInstance(&unknown), NRX_S_OK);
  EXPECT_EQ(unknown->AddRef(), 2u);
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(unknown->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(ObjectModelTest, ThrowingConstructorAnswersOutOfMemoryAndLeavesOutAlone) {
  // An address that is only compared and never followed. It shows whether a failed creation wrote
  // to the out pointer.
  ISmartUnknown* sentinel = reinterpret_cast<ISmartUnknown*>(0x1234);
  ISmartUnknown* out = sentinel;
  EXPECT_EQ(CStep::CreateInstance(&out, true), NRX_E_OUTOFMEMORY);
  EXPECT_EQ(out, sentinel);
}

TEST_F(ObjectModelTest, EveryAnsweredIdGivesTheSamePartAndOneMoreReference) {
  _nrx_smart_ptr_t<IStep> step;
  ASSERT_EQ(MakeObject<CStep>(step), NRX_S_OK);
  void* parts[3] = {};
  const IID* ids[3] = {&IID_IStep, &IID_IStepInner, &IID_ISmartUnknown};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(step->QueryInterface(*ids[i], &parts[i]), NRX_S_OK);
  EXPECT_EQ(parts[0], parts[1]);
  EXPECT_EQ(parts[1], parts[2]);
  // One reference from creation, three from the queries and this one make 5. The four releases
  // below leave the smart pointer's own, so the object can still be used.
  EXPECT_EQ(step->AddRef(), 5u);
  for (int i = 0; i < 4; ++i) step->Release();
  EXPECT_EQ(step->Run(), 42);
}

TEST_F(ObjectModelTest, UnansweredIdLeavesOutAndCountAlone) {
  _nrx_smart_ptr_t<IStep> step;
  ASSERT_EQ(MakeObject<CStep>(step), NRX_S_OK);
  // The variable's own address serves as a marker that no answered interface could equal.
  void* out = &out;
  EXPECT_EQ(step->QueryInterface(IID_IUnrelated, &out), NRX_E_NOINTERFACE);
  EXPECT_EQ(out, &out);
  // AddRef returns the new count. 2 means that the smart pointer held the only reference, so the
  // refused query added none.
  EXPECT_EQ(step->AddRef(), 2u);
  step->Release();
}

TEST_F(ObjectModelTest, NullOutIsRefusedBeforeAnyIdIsLookedAt) {
  _nrx_smart_ptr_t<IStep> step;
  ASSERT_EQ(MakeObject<CStep>(step), NRX_S_OK);
  EXPECT_EQ(step->QueryInterface(IID_IStep, nullptr), NRX_E_INVALIDARG);
  // The class does not answer this id, yet the result is the invalid argument and not the missing
  // interface, which shows the order of the two checks.
  EXPECT_EQ(step->QueryInterface(IID_IUnrelated, nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(step->AddRef(), 2u);
  step->Release();
}

TEST_F(ObjectModelTest, IdsAreComparedByValueNotByAddress) {
  _nrx_smart_ptr_t<IStep> step;
  ASSERT_EQ(MakeObject<CStep>(step), NRX_S_OK);
  // Holds the same value at another address, so a comparison of pointers would miss it.
  IID copy = IID_IStep;
  void* out = nullptr;
  ASSERT_EQ(step->QueryInterface(copy, &out), NRX_S_OK);
  // Gives back the reference that the query added; the smart pointer knows nothing of it.
  static_cast<IStep*>(out)->Release();
}

TEST_F(ObjectModelTest, MakeObjectForAnInterfaceTheClassLacksDestroysIt) {
  _nrx_smart_ptr_t<IUnrelated> unrelated;
  // The object is created first and then asked for the interface. When that fails, its only
  // reference is dropped, hence one construction and one destruction.
  EXPECT_EQ(MakeObject<CStep>(unrelated), NRX_E_NOINTERFACE);
  EXPECT_EQ(unrelated, nullptr);
  EXPECT_EQ(constructed, 1);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(ObjectModelTest, MakeObjectReportsAFailedCreationAsNoInterface) {
  _nrx_smart_ptr_t<IStep> step;
  // CreateInstance answers out of memory for the same failure. MakeObject does not pass that code
  // on, so callers cannot tell the two failures apart.
  EXPECT_EQ(MakeObject<CStep>(step, true), NRX_E_NOINTERFACE);
  EXPECT_EQ(step, nullptr);
}

TEST_F(ObjectModelTest, TwoThreadsDroppingTheLastReferencesDestroyOnce) {
  constexpr int kRounds = 2000;
  for (int round = 0; round < kRounds; ++round) {
    _nrx_smart_ptr_t<IStep> first;
    ASSERT_EQ(MakeObject<CStep>(first), NRX_S_OK);
    // The copy takes a second reference. Each thread releases its own smart pointer, so the two
    // share nothing but the object and its count.
    _nrx_smart_ptr_t<IStep> second(first);
    std::thread a([&first] { first.Release(); });
    std::thread b([&second] { second.Release(); });
    a.join();
    b.join();
  }
  // One destruction a round: fewer would mean a leaked object, more a double delete.
  EXPECT_EQ(destroyed, kRounds);
}

}  // namespace
