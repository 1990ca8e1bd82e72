// The named string properties: in-place updates against re-allocation, unterminated and
// refused input, exhausted memory and Clear, over the stand-in memory pool. Every case
// clears its store and ends with every pool block returned.
#include "base/bags/string_propertys.h"

#include <gtest/gtest.h>

#include <string>

#include "pool_fixture.h"

namespace {

class StringPropertysTest : public testing_support::PoolFixture {
 protected:
  void TearDown() override {
    store.Clear();
    PoolFixture::TearDown();
  }

  int Set(const char* name, const std::string& value) {
    return store.SetValue(name, value.c_str(), static_cast<int32_t>(value.size()));
  }
  std::string Get(const char* name) const {
    const char* value = store.GetValue(name);
    return value == nullptr ? "<none>" : value;
  }

  CJzStringPropertys store;
};

// With the pool's next allocation failing, values no longer than the one stored last are
// still written, in the same block; a longer one fails and the old value stays.
TEST_F(StringPropertysTest, ValuesNoLongerThanTheLastOneAreWrittenInPlace) {
  ASSERT_EQ(Set("name", "0123456789"), 1);
  const char* block = store.GetValue("name");
  FailAt(1);
  ASSERT_EQ(Set("name", "abcde"), 1);
  EXPECT_EQ(store.GetValue("name"), block);
  EXPECT_EQ(Get("name"), "abcde");
  ASSERT_EQ(Set("name", "vwxyz"), 1);  // the same length
  EXPECT_EQ(store.GetValue("name"), block);
  EXPECT_EQ(Get("name"), "vwxyz");

  // Seven characters re-allocate, although the block was made for ten.
  EXPECT_EQ(Set("name", "abcdefg"), 0);
  EXPECT_EQ(Get("name"), "vwxyz") << "a failed re-allocation keeps the old value";
  FailAt(0);
  ASSERT_EQ(Set("name", "abcdefg"), 1);
  EXPECT_EQ(Get("name"), "abcdefg");
  EXPECT_EQ(Outstanding(), baseline + 2) << "one block and one map node";
}

TEST_F(StringPropertysTest, StoresExactlyLengthBytesOfUnterminatedInput) {
  const char text[] = {'a', 'b', 'c', 'X', 'Y', 'Z'};  // no NUL anywhere
  ASSERT_EQ(store.SetValue("new", text, 3), 1);
  EXPECT_EQ(Get("new"), "abc");
  ASSERT_EQ(Set("in_place", "0123456789"), 1);
  ASSERT_EQ(store.SetValue("in_place", text, 2), 1);
  EXPECT_EQ(Get("in_place"), "ab");
  const int32_t number = 0x64636261;  // the bytes of an integer, as callers pass them
  ASSERT_EQ(store.SetValue("number", reinterpret_cast<const char*>(&number), 4), 1);
  EXPECT_EQ(Get("number"), "abcd");
  ASSERT_EQ(store.SetValue("empty", text, 0), 1);
  EXPECT_EQ(Get("empty"), "");
}

TEST_F(StringPropertysTest, RefusedInputStoresNothing) {
  ASSERT_EQ(Set("name", "kept"), 1);
  const long blocks = Outstanding();
  EXPECT_EQ(store.SetValue("name", "x", -1), 0);
  EXPECT_EQ(store.SetValue("other", "x", -1), 0);
  EXPECT_EQ(store.SetValue("name", "x", INT32_MIN), 0);
  EXPECT_EQ(store.SetValue(nullptr, "x", 1), 0);
  EXPECT_EQ(store.SetValue("name", nullptr, 1), 0);
  EXPECT_EQ(Get("name"), "kept");
  EXPECT_FALSE(store.HasKey("other"));
  EXPECT_FALSE(store.HasKey(nullptr));
  EXPECT_EQ(store.GetValue(nullptr), nullptr);
  EXPECT_EQ(store.GetValue("absent"), nullptr);
  EXPECT_EQ(Outstanding(), blocks);
}

TEST_F(StringPropertysTest, NamesAreCaseSensitive) {
  ASSERT_EQ(Set("Name", "upper"), 1);
  ASSERT_EQ(Set("name", "lower"), 1);
  EXPECT_EQ(Get("Name"), "upper");
  EXPECT_EQ(Get("name"), "lower");
}

TEST_F(StringPropertysTest, NewNameWithoutMemoryIsNotStoredAndLeaksNothing) {
  for (long failing : {1L, 2L}) {  // the entry block, then the map node
    SCOPED_TRACE(failing);
    FailAt(failing);
    EXPECT_EQ(Set("name", "value"), 0);
    FailAt(0);
    EXPECT_FALSE(store.HasKey("name"));
    EXPECT_EQ(Outstanding(), baseline);
  }
}

TEST_F(StringPropertysTest, InsertOfAStoredNameChangesNothing) {
  ASSERT_EQ(Set("name", "kept"), 1);
  const long blocks = Outstanding();
  EXPECT_EQ(store.Insert("name", "other", 5), 0);
  EXPECT_EQ(Get("name"), "kept");
  EXPECT_EQ(Outstanding(), blocks);
}

TEST_F(StringPropertysTest, ClearReturnsEveryBlock) {
  const char* names[] = {"a", "b", "c", "long_name_of_a_property"};
  for (const char* name : names) ASSERT_EQ(Set(name, std::string(40, 'v')), 1);
  ASSERT_EQ(Set("a", std::string(50, 'w')), 1);  // re-allocated
  EXPECT_EQ(Outstanding(), baseline + 2 * 4);
  store.Clear();
  EXPECT_EQ(Outstanding(), baseline);
  for (const char* name : names) EXPECT_FALSE(store.HasKey(name)) << name;
  ASSERT_EQ(Set("a", "again"), 1);  // usable after Clear
  EXPECT_EQ(Get("a"), "again");
}

TEST_F(StringPropertysTest, DestroyingTheStoreReturnsEveryBlock) {
  {
    CJzStringPropertys other;
    ASSERT_EQ(other.SetValue("a", "value", 5), 1);
    ASSERT_EQ(other.SetValue("b", "value", 5), 1);
  }
  EXPECT_EQ(Outstanding(), baseline);
}

}  // namespace
