// The property bag of the streams: owned copies of texts and byte blocks, values kept as
// given, and the owned object of property 41.
#include "base/bags/prop_variant_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Tagged 64-bit values are stored in a property map under an id, read back, and checked for who
// owns the memory or object behind them. Texts and blocks become copies owned by the map, other
// tags keep their bits, and the owned-object id hands over an object that the map must dispose of
// once. Small helpers convert pointers to values, build length-prefixed blocks and count
// disposals. Two parameterised tests run tables of accepted and refused input; the remaining tests
// follow entries through replacement, removal, clearing and destruction of the map.
constexpr tagE_PROPERTY kId = static_cast<tagE_PROPERTY>(5);
constexpr int32_t kPlainType = 3;
constexpr int32_t kObjectType = 13;

// Going through uintptr_t widens the address without sign extension where pointers are narrower
// than 64 bits.
uint64_t ValueOf(const void* pointer) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}
// Undoes ValueOf without looking at the tag, so the caller must know that the value is an address.
const uint8_t* BytesOf(const tagST_PROPVARIANT& value) {
  return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(value.value));
}

// Names each instance of a parameterised test after its case.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    // googletest builds the test's name from this, so names must be unique within a suite and use
    // only letters, digits and underscores.
    return info.param.name;
  }
};

// A byte block as callers pass it: a 32-bit little-endian length, then the bytes.
std::vector<uint8_t> Block(uint32_t length_field, const std::string& bytes) {
  // The length field is taken as given, not computed from the bytes, so a case can claim more than
  // it holds. Block(3, "xyz") gives 3, 0, 0, 0, 'x', 'y', 'z'.
  std::vector<uint8_t> block;
  // The cast keeps the low 8 bits after each shift, so 0x80000000 becomes 0, 0, 0, 0x80.
  for (int shift = 0; shift < 32; shift += 8)
    block.push_back(static_cast<uint8_t>(length_field >> shift));
  for (char byte : bytes) block.push_back(static_cast<uint8_t>(byte));
  return block;
}

// An object handed over under property 41: counts its disposals and fails on any other
// call.
class CountingObject : public IStreamPropertyObject {
 public:
  // ADD_FAILURE records the failure and returns, so the checks after a wrong call still run.
  void Reserved1() override { ADD_FAILURE(); }
  void Reserved2() override { ADD_FAILURE(); }
  void Reserved3() override { ADD_FAILURE(); }
  void Reserved4() override { ADD_FAILURE(); }
  void Reserved5() override { ADD_FAILURE(); }
  void Reserved6() override { ADD_FAILURE(); }
  void Reserved7() override { ADD_FAILURE(); }
  void Reserved8() override { ADD_FAILURE(); }
  // Nothing is deleted here: the objects live on the test's stack, and a second disposal shows up
  // as a count of 2.
  void Dispose() override { ++disposed; }

  tagST_PROPVARIANT Value() const {
    // The cast to the interface comes before the address turns into a number, because the number
    // no longer carries a type that could adjust it to the right base.
    return {kObjectType, ValueOf(static_cast<const IStreamPropertyObject*>(this))};
  }

  int disposed = 0;
};

struct CopyCase {
  const char* name;
  int32_t type;
  std::vector<uint8_t> input;  // what the caller's pointer points at
  std::vector<uint8_t> kept;   // the bytes the map's own copy must hold
};
// googletest finds this overload by argument type and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class CopiedValueTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopiedValueTest, KeepsItsOwnCopyAfterTheCallerFreesTheInput) {
  const CopyCase& c = GetParam();
  CPropVariantMap map;
  {
    std::vector<uint8_t> input = c.input;  // freed right after the store
    tagST_PROPVARIANT value{c.type, ValueOf(input.data())};
    ASSERT_TRUE(map.SetProperty(kId, &value));
    tagST_PROPVARIANT stored{};
    ASSERT_TRUE(map.GetProperty(kId, &stored));
    // Both addresses are compared while the input is still alive, so a difference proves a
    // separate copy and not reused memory.
    EXPECT_NE(stored.value, value.value);
  }
  tagST_PROPVARIANT stored{};
  ASSERT_TRUE(map.GetProperty(kId, &stored));
  EXPECT_EQ(stored.type, c.type);
  // Even an empty text or block must have a non-null address, which sets it apart from a null one.
  ASSERT_NE(stored.value, 0u);
  // For blocks the stored address points past the length: the 7 input bytes of "block" leave the 3
  // bytes "xyz". Texts keep their terminator, so "abc" is compared over 4 bytes.
  EXPECT_EQ(std::vector<uint8_t>(BytesOf(stored), BytesOf(stored) + c.kept.size()), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    TextsAndBlocks, CopiedValueTest,
    ::testing::Values(CopyCase{"text", kPropTypeText, {'a', 'b', 'c', 0}, {'a', 'b', 'c', 0}},
                      CopyCase{"empty_text", kPropTypeText, {0}, {0}},
                      CopyCase{"block", kPropTypeBlob, Block(3, "xyz"), {'x', 'y', 'z'}},
                      CopyCase{"empty_block", kPropTypeBlob, Block(0, ""), {}}),
    CaseName());

TEST(StreamPropertyMapTest, NullTextOrBlockIsStoredAsNullWithoutACopy) {
  CPropVariantMap map;
  // Both tags use the same id, so the second round also replaces an entry whose address is null.
  for (int32_t type : {kPropTypeText, kPropTypeBlob}) {
    tagST_PROPVARIANT value{type, 0};
    ASSERT_TRUE(map.SetProperty(kId, &value));
    tagST_PROPVARIANT stored{};
    ASSERT_TRUE(map.GetProperty(kId, &stored));
    EXPECT_EQ(stored.type, type);
    EXPECT_EQ(stored.value, 0u);
  }
}

// A value of any other type is kept as its 64 bits and never freed: 7 is no pointer, and
// the caller's own block stays the caller's.
TEST(StreamPropertyMapTest, OtherTypesAreKeptAsGivenAndNeverFreed) {
  std::vector<uint8_t> callers_block(16, 0xAB);
  {
    CPropVariantMap map;
    tagST_PROPVARIANT seven{kPlainType, 7};
    tagST_PROPVARIANT pointer{kPlainType, ValueOf(callers_block.data())};
    ASSERT_TRUE(map.SetProperty(kId, &seven));
    ASSERT_TRUE(map.SetProperty(static_cast<tagE_PROPERTY>(6), &pointer));
    tagST_PROPVARIANT stored{};
    ASSERT_TRUE(map.GetProperty(kId, &stored));
    EXPECT_EQ(stored.type, kPlainType);
    EXPECT_EQ(stored.value, 7u);
    // One entry leaves through RemoveProperty and the other through Clear, so both ways out meet a
    // value that must not be freed.
    map.RemoveProperty(kId);
    ASSERT_TRUE(map.GetProperty(static_cast<tagE_PROPERTY>(6), &stored));
    EXPECT_EQ(stored.value, pointer.value);
    map.Clear();
  }
  EXPECT_EQ(callers_block[15], 0xAB);
}

struct RefusedCase {
  const char* name;
  tagE_PROPERTY id;
  int32_t type;
  std::vector<uint8_t> input;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedValueTest : public ::testing::TestWithParam<RefusedCase> {};

// Every refusal leaves the earlier entry, its type and its value as they were.
TEST_P(RefusedValueTest, AnswersFalseAndKeepsTheEarlierEntry) {
  const RefusedCase& c = GetParam();
  CPropVariantMap map;
  CountingObject object;
  const char old_text[] = "old";
  tagST_PROPVARIANT old_value = object.Value();
  // The earlier entry has to be one the id accepts: the object for the owned-object id, a text for
  // the others.
  if (c.id != kPropertyOwnedObject) old_value = {kPropTypeText, ValueOf(old_text)};
  ASSERT_TRUE(map.SetProperty(c.id, &old_value));
  tagST_PROPVARIANT before{};
  ASSERT_TRUE(map.GetProperty(c.id, &before));

  std::vector<uint8_t> input = c.input;
  tagST_PROPVARIANT value{c.type, ValueOf(input.data())};
  EXPECT_FALSE(map.SetProperty(c.id, &value));

  tagST_PROPVARIANT after{};
  ASSERT_TRUE(map.GetProperty(c.id, &after));
  EXPECT_EQ(after.type, before.type);
  // An equal address means the first copy itself was kept, not freed and made again; the text
  // check below then reads through it.
  EXPECT_EQ(after.value, before.value);
  EXPECT_EQ(object.disposed, 0);
  if (c.id != kPropertyOwnedObject) {
    EXPECT_STREQ(reinterpret_cast<const char*>(BytesOf(after)), "old");
  }
  map.Clear();
  // The single disposal shows that the map still owned the object after the refusal. For other ids
  // the object was never stored, so its count stays 0.
  EXPECT_EQ(object.disposed, c.id == kPropertyOwnedObject ? 1 : 0);
}

// Both refused lengths have the top bit set, so as signed 32-bit numbers they would be -2147483648
// and -1. Their blocks hold only the 4 length bytes, so the refusal must come before any content
// is read. The other two cases would put a text or block address where the map expects an object
// to dispose of.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedValueTest,
    ::testing::Values(
        RefusedCase{"block_length_2_pow_31", kId, kPropTypeBlob, Block(0x80000000u, "")},
        RefusedCase{"block_length_all_ones", kId, kPropTypeBlob, Block(0xFFFFFFFFu, "")},
        RefusedCase{"owned_object_with_text_tag", kPropertyOwnedObject, kPropTypeText, {'a', 0}},
        RefusedCase{"owned_object_with_block_tag", kPropertyOwnedObject, kPropTypeBlob,
                    Block(1, "a")}),
    CaseName());

TEST(StreamPropertyMapTest, RefusedFirstStoreLeavesTheIdAbsent) {
  CPropVariantMap map;
  std::vector<uint8_t> huge = Block(0x80000000u, "");
  tagST_PROPVARIANT value{kPropTypeBlob, ValueOf(huge.data())};
  EXPECT_FALSE(map.SetProperty(kId, &value));
  const char text[] = "t";
  tagST_PROPVARIANT text_value{kPropTypeText, ValueOf(text)};
  EXPECT_FALSE(map.SetProperty(kPropertyOwnedObject, &text_value));
  tagST_PROPVARIANT stored{};
  // GetProperty would answer true if a refused store had left even an empty entry behind.
  EXPECT_FALSE(map.GetProperty(kId, &stored));
  EXPECT_FALSE(map.GetProperty(kPropertyOwnedObject, &stored));
}

TEST(StreamPropertyMapTest, NullArgumentsAndAbsentIdsAnswerFalse) {
  CPropVariantMap map;
  EXPECT_FALSE(map.SetProperty(kId, nullptr));
  tagST_PROPVARIANT stored{};
  EXPECT_FALSE(map.GetProperty(kId, &stored));
  tagST_PROPVARIANT value{kPlainType, 1};
  // With the id present, the false answer below can only come from the null output pointer.
  ASSERT_TRUE(map.SetProperty(kId, &value));
  EXPECT_FALSE(map.GetProperty(kId, nullptr));
  EXPECT_FALSE(map.GetProperty(static_cast<tagE_PROPERTY>(6), &stored));
}

// Replacing a copied value frees the first copy (the leak checker sees any that is not).
TEST(StreamPropertyMapTest, ReplacementShowsTheNewValue) {
  CPropVariantMap map;
  const char first[] = "first";
  const char second[] = "second";
  std::vector<uint8_t> block = Block(2, "zz");
  // The tags change from text to block, to text, to plain, so each replacement must free by the
  // old entry's tag and not by the new one's.
  tagST_PROPVARIANT values[] = {{kPropTypeText, ValueOf(first)},
                                {kPropTypeBlob, ValueOf(block.data())},
                                {kPropTypeText, ValueOf(second)},
                                {kPlainType, 9}};
  for (const tagST_PROPVARIANT& value : values) ASSERT_TRUE(map.SetProperty(kId, &value));
  tagST_PROPVARIANT stored{};
  ASSERT_TRUE(map.GetProperty(kId, &stored));
  EXPECT_EQ(stored.type, kPlainType);
  EXPECT_EQ(stored.value, 9u);
}

TEST(StreamPropertyMapTest, ReplacedOwnedObjectIsDisposedOfOnce) {
  // Both objects are declared outside the map's scope, so their counts can still be read after its
  // destructor has run.
  CountingObject first;
  CountingObject second;
  {
    CPropVariantMap map;
    tagST_PROPVARIANT value = first.Value();
    ASSERT_TRUE(map.SetProperty(kPropertyOwnedObject, &value));
    value = second.Value();
    ASSERT_TRUE(map.SetProperty(kPropertyOwnedObject, &value));
    EXPECT_EQ(first.disposed, 1);
    EXPECT_EQ(second.disposed, 0);
    tagST_PROPVARIANT stored{};
    ASSERT_TRUE(map.GetProperty(kPropertyOwnedObject, &stored));
    EXPECT_EQ(stored.value, value.value);
  }
  EXPECT_EQ(first.disposed, 1);
  EXPECT_EQ(second.disposed, 1);
}

// Handing over the object the map already owns keeps it; disposing of it would leave the
// entry on a disposed object, disposed of again later.
TEST(StreamPropertyMapTest, StoringTheOwnedObjectAgainKeepsIt) {
  CountingObject object;
  {
    CPropVariantMap map;
    tagST_PROPVARIANT value = object.Value();
    ASSERT_TRUE(map.SetProperty(kPropertyOwnedObject, &value));
    ASSERT_TRUE(map.SetProperty(kPropertyOwnedObject, &value));
    EXPECT_EQ(object.disposed, 0);
  }
  EXPECT_EQ(object.disposed, 1);
}

TEST(StreamPropertyMapTest, RemoveAndClearDisposeOfTheOwnedObjectOnce) {
  CountingObject removed;
  CountingObject cleared;
  CPropVariantMap map;
  tagST_PROPVARIANT value = removed.Value();
  ASSERT_TRUE(map.SetProperty(kPropertyOwnedObject, &value));
  map.RemoveProperty(kPropertyOwnedObject);
  EXPECT_EQ(removed.disposed, 1);
  tagST_PROPVARIANT stored{};
  EXPECT_FALSE(map.GetProperty(kPropertyOwnedObject, &stored));

  value = cleared.Value();
  ASSERT_TRUE(map.SetProperty(kPropertyOwnedObject, &value));
  map.Clear();
  // The second Clear finds no entry, so the count must stay at 1.
  map.Clear();
  EXPECT_EQ(cleared.disposed, 1);
  EXPECT_EQ(removed.disposed, 1);

  // A null object is nothing to dispose of.
  tagST_PROPVARIANT null_object{kObjectType, 0};
  // Storing a null object succeeds, so removal has to test the address before calling Dispose.
  ASSERT_TRUE(map.SetProperty(kPropertyOwnedObject, &null_object));
  map.RemoveProperty(kPropertyOwnedObject);
}

TEST(StreamPropertyMapTest, RemovingAnAbsentIdAndClearingAnEmptyMapChangeNothing) {
  CPropVariantMap map;
  map.Clear();
  const char text[] = "kept";
  tagST_PROPVARIANT value{kPropTypeText, ValueOf(text)};
  ASSERT_TRUE(map.SetProperty(kId, &value));
  // Id 6 was never stored; the entry under id 5 and its copy must survive the call.
  map.RemoveProperty(static_cast<tagE_PROPERTY>(6));
  tagST_PROPVARIANT stored{};
  ASSERT_TRUE(map.GetProperty(kId, &stored));
  EXPECT_STREQ(reinterpret_cast<const char*>(BytesOf(stored)), "kept");
  map.RemoveProperty(kId);
  EXPECT_FALSE(map.GetProperty(kId, &stored));
}

}  // namespace
