// Pooled creation and the pool's allocator, against the stand-in pool and its fail
// switch.
#include "base/memory/memory_pool.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "base/loader/bring_up.h"
#include "pool_fixture.h"

namespace {

class IPooled : public ISmartUnknown {};
inline constexpr IID IID_IPooled{
    0x90D0BFD0, 0xB366, 0x4670, {0x8E, 0xB5, 0x05, 0x75, 0x3E, 0x34, 0x97, 0x93}};

}  // namespace

NRX_BIND_IID(IPooled, IID_IPooled);

namespace {

// The creator argument makes CreateInstance take the object's memory from the pool, so FailAt and
// Outstanding act on these objects.
class CPooled : public Base::CNrxInterfaceImpl<CPooled, IPooled,
                                               NrxBase::memmory_pool_object_creator<CPooled>> {
 public:
  explicit CPooled(bool fail = false) {
    if (fail) throw std::runtime_error("constructor failure");
  }
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return Base::AnswerInterface(this, static_cast<IPooled*>(this), iid, out,
                                 {&IID_IPooled, &IID_ISmartUnknown});
  }
};

using MemoryPoolTest = testing_support::PoolFixture;

TEST_F(MemoryPoolTest, PooledObjectReturnsItsBlockOnTheLastRelease) {
  _nrx_smart_ptr_t<IPooled> object;
  ASSERT_EQ(MakeObject<CPooled>(object), NRX_S_OK);
  // Counts are compared with the fixture's baseline, not with 0, because other blocks may be in
  // use already.
  EXPECT_EQ(Outstanding(), baseline + 1);
  object.Release();
  EXPECT_EQ(Outstanding(), baseline);
}

TEST_F(MemoryPoolTest, ExhaustedPoolAnswersOutOfMemory) {
  // Makes the next pool allocation fail, which here is the object's own block.
  FailAt(1);
  ISmartUnknown* out = nullptr;
  EXPECT_EQ(CPooled::CreateInstance(&out), NRX_E_OUTOFMEMORY);
  EXPECT_EQ(out, nullptr);
  _nrx_smart_ptr_t<IPooled> object;
  EXPECT_EQ(MakeObject<CPooled>(object), NRX_S_OK);  // only that one allocation failed
}

TEST_F(MemoryPoolTest, ThrowingConstructorGivesItsBlockBack) {
  ISmartUnknown* out = nullptr;
  // The exception must not leave CreateInstance. It is answered as out of memory, and the block
  // taken before the constructor ran goes back.
  EXPECT_EQ(CPooled::CreateInstance(&out, true), NRX_E_OUTOFMEMORY);
  EXPECT_EQ(Outstanding(), baseline);
}

TEST_F(MemoryPoolTest, ABlockFreedAfterTheTearDownGoesBackToItsPool) {
  void* block = NrxBase::PoolAlloc(64);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  // The block is still held here, so freeing it below has to work without the library being up.
  UninitBase();
  NrxBase::memory_pool::Free(block);
  EXPECT_EQ(Outstanding(), baseline);
  // Balances the UninitBase above.
  ASSERT_EQ(InitBase(), 1);
}

TEST_F(MemoryPoolTest, ContainersKeepTheirNodesInThePool) {
  {
    // A map takes one node per element, so ten keys are ten blocks. The allocator reports an
    // exhausted pool by throwing, as containers require. The inner scope destroys the map before
    // the last count.
    std::map<int, int, std::less<int>, NrxBase::memory_pool_allocator<std::pair<const int, int>>>
        map;
    for (int i = 0; i < 10; ++i) map[i] = i;
    EXPECT_EQ(Outstanding(), baseline + 10);
    FailAt(1);
    EXPECT_THROW(map[99] = 1, std::bad_alloc);
  }
  EXPECT_EQ(Outstanding(), baseline);
}

}  // namespace
