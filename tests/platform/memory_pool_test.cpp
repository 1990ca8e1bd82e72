// INrxMemoryPool of "module.base", with its outstanding-block count and fail switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "nrx_base.h"
#include "standin_hooks.h"
#include "standin_library.h"

namespace standin_test {
namespace {

class MemoryPoolTest : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    // The casts take their types from the hooks' declarations, so a changed signature in the
    // header carries over to these pointers.
    outstanding_ = reinterpret_cast<decltype(&NrxStandInPoolOutstanding)>(
        StandInSymbol(kModuleBase, "NrxStandInPoolOutstanding"));
    fail_at_ = reinterpret_cast<decltype(&NrxStandInPoolFailAt)>(
        StandInSymbol(kModuleBase, "NrxStandInPoolFailAt"));
    ASSERT_NE(outstanding_, nullptr);
    ASSERT_NE(fail_at_, nullptr);
    pool_ = Create<INrxMemoryPool>(kModuleBase, IID_INrxMemoryPool);
    other_pool_ = Create<INrxMemoryPool>(kModuleBase, IID_INrxMemoryPool);
    ASSERT_NE(pool_, nullptr);
    ASSERT_NE(other_pool_, nullptr);
  }
  void TearDown() override {
    // Disarms the switch so that a failure still pending cannot hit a later test. gtest runs
    // TearDown even when SetUp failed, so the pointer may still be null.
    if (fail_at_ != nullptr) fail_at_(0);
  }

  decltype(&NrxStandInPoolOutstanding) outstanding_ = nullptr;
  decltype(&NrxStandInPoolFailAt) fail_at_ = nullptr;
  ObjectPtr<INrxMemoryPool> pool_;
  ObjectPtr<INrxMemoryPool> other_pool_;
};

bool Aligned16(const void* block) { return reinterpret_cast<uintptr_t>(block) % 16 == 0; }

TEST_F(MemoryPoolTest, blocks_are_aligned_usable_and_counted_until_freed) {
  // The tests compare with a starting count and not with zero, since the count belongs to the
  // library and not to one pool object.
  const long before = outstanding_();
  // A request for 0 bytes must also give a real block that is counted and has to be freed.
  const size_t sizes[] = {0, 1, 7, 16, 24, 4096, 100000};
  std::vector<void*> blocks;
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    void* block = pool_->Alloc(size);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(Aligned16(block));
    std::memset(block, 0x5A, size);  // the sanitizer catches a block smaller than asked
    blocks.push_back(block);
  }
  EXPECT_EQ(outstanding_(), before + static_cast<long>(blocks.size()));
  for (void* block : blocks) pool_->Free(block);
  EXPECT_EQ(outstanding_(), before);
}

TEST_F(MemoryPoolTest, free_of_null_changes_nothing) {
  const long before = outstanding_();
  pool_->Free(nullptr);
  EXPECT_EQ(outstanding_(), before);
}

TEST_F(MemoryPoolTest, outstanding_count_covers_all_pool_objects) {
  const long before = outstanding_();
  void* first = pool_->Alloc(8);
  void* second = other_pool_->Alloc(8);
  EXPECT_EQ(outstanding_(), before + 2);
  other_pool_->Free(first);  // blocks of one pool may go back through another
  pool_->Free(second);
  EXPECT_EQ(outstanding_(), before);
}

TEST_F(MemoryPoolTest, fail_switch_hits_exactly_the_nth_allocation_of_any_pool) {
  const long before = outstanding_();
  fail_at_(3);
  std::vector<void*> blocks;
  for (int i = 1; i <= 6; ++i) {
    // Odd turns use pool_ and even ones other_pool_. The third allocation overall is only the
    // second of pool_; with a count per pool, the failure would show up at turn 5 instead.
    INrxMemoryPool* pool = i % 2 == 0 ? other_pool_.get() : pool_.get();
    blocks.push_back(pool->Alloc(32));
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i + 1);
    if (i + 1 == 3) {
      EXPECT_EQ(blocks[i], nullptr);
    } else {
      EXPECT_NE(blocks[i], nullptr);
    }
  }
  // Six calls with one failure leave five blocks; the failed call must not be counted.
  EXPECT_EQ(outstanding_(), before + 5);
  // The list includes the null of the failed call, which Free ignores.
  for (void* block : blocks) pool_->Free(block);
  EXPECT_EQ(outstanding_(), before);
}

TEST_F(MemoryPoolTest, fail_switch_at_zero_is_disabled) {
  fail_at_(2);
  // Zero cancels the failure armed for the second allocation, and the four allocations below go
  // past that point.
  fail_at_(0);
  for (int i = 0; i < 4; ++i) {
    void* block = pool_->Alloc(16);
    EXPECT_NE(block, nullptr);
    pool_->Free(block);
  }
}

TEST_F(MemoryPoolTest, concurrent_allocations_and_frees_balance) {
  const long before = outstanding_();
  constexpr int kThreads = 8;
  constexpr int kRounds = 1000;
  // The threads count bad blocks instead of asserting, and the test checks all the counts once
  // they are done.
  const std::vector<int> bad_blocks = RunOnThreads(kThreads, [&](int) {
    int count = 0;
    for (int i = 0; i < kRounds; ++i) {
      // Sizes run from 0 to 63, so empty requests are mixed in as well.
      void* block = pool_->Alloc(static_cast<size_t>(i % 64));
      if (block == nullptr || !Aligned16(block)) ++count;
      pool_->Free(block);
    }
    return count;
  });
  EXPECT_EQ(bad_blocks, std::vector<int>(kThreads, 0));
  EXPECT_EQ(outstanding_(), before);
}

}  // namespace
}  // namespace standin_test
