// The smart pointer's reference ordering, against an interface that journals its calls.
#include "base/object/nrx_smart_ptr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test performs one ownership operation on a smart pointer and compares the recorded AddRef
// and Release calls, or the resulting counts, with what that operation should cost. The fixture's
// two objects write to one shared journal, so the order of calls across both can be checked. Tests
// often build their pointers first and clear the journal, leaving only the calls of the operation
// under test. The objects merely count and never delete themselves, so a count can be read after
// it has reached 0.
class IFake : public ISmartUnknown {};
class IOther : public ISmartUnknown {};
inline constexpr IID IID_IFake{0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
inline constexpr IID IID_IOther{0x55555555, 0x6666, 0x7777, {8, 8, 8, 8, 8, 8, 8, 8}};

// A second root, so a bag-like interface has its ISmartUnknown part second.
class IFirstBase {
 public:
  virtual ~IFirstBase() = default;
  virtual int Marker() { return 7; }
};
// The base order matters: converting an ISplit pointer to ISmartUnknown has to move the address,
// so a plain reinterpretation would call through IFirstBase's table.
class ISplit : public IFirstBase, public ISmartUnknown {};
inline constexpr IID IID_ISplit{0x99999999, 0xAAAA, 0xBBBB, {1, 2, 3, 4, 5, 6, 7, 8}};

}  // namespace

NRX_BIND_IID(IFake, IID_IFake);
NRX_BIND_IID(IOther, IID_IOther);
NRX_BIND_IID(ISplit, IID_ISplit);

namespace {

// Journals "name+" / "name-" for each AddRef / Release; answers IFake and IOther
// (with itself) unless told not to answer IOther.
class Journaled : public IFake, public IOther {
 public:
  Journaled(std::string name, std::vector<std::string>* journal, bool answers_other = true)
      : name_(std::move(name)), journal_(journal), answers_other_(answers_other) {}
  uint32_t AddRef() override {
    journal_->push_back(name_ + "+");
    return ++count_;
  }
  uint32_t Release() override {
    journal_->push_back(name_ + "-");
    // The count is unsigned, so one Release too many turns 0 into 4294967295.
    return --count_;
  }
  // IFake and IOther each carry their own ISmartUnknown part, so the cast decides which address
  // goes out. Success takes one reference for the caller; a refusal leaves *out unwritten.
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (iid == IID_IFake) {
      *out = static_cast<IFake*>(this);
    } else if (iid == IID_IOther && answers_other_) {
      *out = static_cast<IOther*>(this);
    } else {
      return NRX_E_NOINTERFACE;
    }
    AddRef();
    return NRX_S_OK;
  }
  IFake* fake() { return this; }
  IOther* other() { return this; }
  uint32_t count() const { return count_; }

 private:
  std::string name_;
  std::vector<std::string>* journal_;
  bool answers_other_;
  uint32_t count_ = 0;
};

class SmartPtrTest : public ::testing::Test {
 protected:
  std::vector<std::string> journal;
  Journaled a{"a", &journal};
  Journaled b{"b", &journal};
};

TEST_F(SmartPtrTest, NewReferenceIsTakenBeforeTheOldIsDropped) {
  _nrx_smart_ptr_t<IFake> p(a.fake());
  journal.clear();
  p = b.fake();
  // With the order reversed, an object kept alive only by the old one could be gone before it was
  // referenced.
  EXPECT_EQ(journal, (std::vector<std::string>{"b+", "a-"}));
}

TEST_F(SmartPtrTest, AssigningTheHeldPointerChangesNothing) {
  _nrx_smart_ptr_t<IFake> p(a.fake());
  _nrx_smart_ptr_t<IFake> q(a.fake());
  journal.clear();
  p = a.fake();
  p = q;
  p = std::move(q);  // same object: both keep their own reference
  // An empty journal is stricter than the count of 2 below, which a needless "a+", "a-" pair would
  // also leave.
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(p.Get(), a.fake());
  EXPECT_EQ(q.Get(), a.fake());
  EXPECT_EQ(a.count(), 2u);
}

TEST_F(SmartPtrTest, MoveAssignmentTakesOverWithoutCounting) {
  _nrx_smart_ptr_t<IFake> p(a.fake());
  _nrx_smart_ptr_t<IFake> q(b.fake());
  journal.clear();
  p = std::move(q);
  EXPECT_EQ(journal, (std::vector<std::string>{"a-"}));
  EXPECT_EQ(q, nullptr);
  EXPECT_EQ(b.count(), 1u);
}

TEST_F(SmartPtrTest, DestructionReleasesExactlyOnceAndEmptyPointersCallNothing) {
  {
    _nrx_smart_ptr_t<IFake> empty;
    _nrx_smart_ptr_t<IFake> full(a.fake());
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"a+", "a-"}));
}

TEST_F(SmartPtrTest, DetachHandsTheReferenceOver) {
  IFake* raw = nullptr;
  {
    _nrx_smart_ptr_t<IFake> p(a.fake());
    raw = p.Detach();
  }
  EXPECT_EQ(raw, a.fake());
  EXPECT_EQ(a.count(), 1u);
  // Balances the reference that Detach left with the caller.
  raw->Release();
}

TEST_F(SmartPtrTest, ReleaseAndGetAddressOfReleasesBeforeTheCalleeWrites) {
  _nrx_smart_ptr_t<IFake> p(a.fake());
  journal.clear();
  IFake** slot = p.ReleaseAndGetAddressOf();
  EXPECT_EQ(journal, (std::vector<std::string>{"a-"}));
  EXPECT_EQ(*slot, nullptr);
  // Writing through the slot counts nothing, so the test takes the reference a callee would hand
  // over, and p's destructor gives it back.
  b.AddRef();
  *slot = b.fake();
  EXPECT_EQ(p.Get(), b.fake());
}

TEST_F(SmartPtrTest, QueryAssignmentTakesTheAnswerAndKeepsTheSource) {
  _nrx_smart_ptr_t<IFake> source(a.fake());
  _nrx_smart_ptr_t<IOther> target(b.other());
  target = source;
  EXPECT_EQ(target.Get(), a.other());
  // One reference belongs to source and one came from QueryInterface.
  EXPECT_EQ(a.count(), 2u);
  EXPECT_EQ(b.count(), 0u);
}

TEST_F(SmartPtrTest, FailedOrNullQueryEmptiesTheTarget) {
  Journaled refusing("r", &journal, /*answers_other=*/false);
  _nrx_smart_ptr_t<IOther> target(b.other());
  // The refusal writes nothing to its output, so the pointer has to empty itself.
  EXPECT_EQ(target.QueryFrom(refusing.fake()), NRX_E_NOINTERFACE);
  EXPECT_EQ(target, nullptr);
  EXPECT_EQ(b.count(), 0u);

  target = b.other();
  EXPECT_EQ(target.QueryFrom(static_cast<IFake*>(nullptr)), NRX_E_NOINTERFACE);
  EXPECT_EQ(target, nullptr);
  EXPECT_EQ(b.count(), 0u);
}

// An object whose ISmartUnknown part is its second base: every count goes through that
// part, never through the first table.
class Split : public ISplit {
 public:
  uint32_t AddRef() override { return ++count; }
  uint32_t Release() override { return --count; }
  HRESULT QueryInterface(const IID&, void**) override { return NRX_E_NOINTERFACE; }
  int Marker() override { return 9; }
  uint32_t count = 0;
};

TEST(SmartPtrSecondBaseTest, CountsThroughTheISmartUnknownPart) {
  Split split;
  {
    _nrx_smart_ptr_t<ISplit> p(&split);
    // The copy must count by AddRef alone, since Split refuses every query.
    _nrx_smart_ptr_t<ISplit> q(p);
    EXPECT_EQ(split.count, 2u);
    EXPECT_EQ(q->Marker(), 9);
  }
  EXPECT_EQ(split.count, 0u);
}

}  // namespace
