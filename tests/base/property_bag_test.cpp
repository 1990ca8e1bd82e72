// The property bag: its size protocol, typed access, in-place updates against
// re-allocation, the key list, copies, interface answers, exhausted memory and concurrent
// use, over the stand-in memory pool. Every case ends with every pool block returned.
#include "base/bags/common_bundle.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "pool_fixture.h"

namespace {

class PropertyBagTest : public testing_support::PoolFixture {
 protected:
  void SetUp() override {
    PoolFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before the bag is made.
    if (HasFatalFailure()) return;
    bag = MakeASBundle();
    ASSERT_TRUE(bag);
  }
  void TearDown() override {
    // The bag must go before the base tear-down. As a member it would otherwise live until the
    // fixture is destroyed and still hold its pool blocks.
    bag = nullptr;
    PoolFixture::TearDown();
  }

  // The size GetKeys asks for.
  static int32_t KeysSize(IASBundle* b) {
    // With a length of 0 even an empty bag answers that the buffer is too small, since the list
    // has at least its closing NUL.
    int32_t length = 0;
    EXPECT_EQ(b->GetKeys(nullptr, &length), NRX_S_BUFFER_TOO_SMALL);
    return length;
  }
  static std::string String(IASBundle* b, const char* key) {
    char buffer[64] = {};
    uint32_t length = sizeof(buffer);
    return b->GetString(key, buffer, &length) == NRX_S_OK ? buffer : "<none>";
  }
  static int32_t Count(IASBundle* b) {
    // Starts at a value no count can have, so a call that leaves it alone is noticed.
    int32_t count = -1;
    EXPECT_EQ(b->GetCount(&count), NRX_S_OK);
    return count;
  }
  // The bag holds nothing, has a reset key total, and every block is back in the pool.
  void ExpectEmptyAndReturned() {
    EXPECT_EQ(Count(bag.Get()), 0);
    EXPECT_EQ(KeysSize(bag.Get()), 1);
    // The bag is still alive here, so the bag object itself adds nothing to the pool's count.
    EXPECT_EQ(Outstanding(), baseline);
  }
  // GetValuePtr hands out no address: the pointer's value is the number of the type. Those numbers
  // start at 0, so -1 is free to stand for an absent key.
  static intptr_t Tag(IASBundle* b, const char* key) {
    void* tag = nullptr;
    return b->GetValuePtr(key, &tag) == NRX_S_OK ? reinterpret_cast<intptr_t>(tag) : -1;
  }

  _nrx_smart_ptr_t<IASBundle> bag;
};

// The zero bytes inside would cut the value short if it were handled as text.
const uint8_t kBytes[] = {1, 0, 2, 0, 3};

// One sized getter over a value stored by `set`.
struct SizedCase {
  const char* name;
  std::function<HRESULT(IASBundle*)> set;
  // Lambdas without captures convert to this plain function pointer, so all three getters can be
  // called with the same untyped buffer.
  HRESULT (*get)(IASBundle*, void*, uint32_t*);
  // In bytes and with the terminator, where the type has one: "abc" takes 4.
  uint32_t size;
  std::vector<uint8_t> bytes;  // what the getter copies out
};

// Copies `size` bytes from `data`, including a text's terminator when the size counts it.
std::vector<uint8_t> BytesOf(const void* data, size_t size) {
  auto* begin = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(begin, begin + size);
}

// The wide string's size is in bytes, not characters: two characters and the terminator at 4 bytes
// each make 12.
const SizedCase kSizedCases[] = {
    {"string", [](IASBundle* b) { return b->SetString("k", "abc"); },
     [](IASBundle* b, void* buffer, uint32_t* length) {
       return b->GetString("k", static_cast<char*>(buffer), length);
     },
     4, BytesOf("abc", 4)},
    {"wide_string_in_bytes", [](IASBundle* b) { return b->SetWString("k", L"ab"); },
     [](IASBundle* b, void* buffer, uint32_t* length) {
       return b->GetWString("k", static_cast<wchar_t*>(buffer), length);
     },
     12, BytesOf(L"ab", 12)},
    {"binary", [](IASBundle* b) { return b->SetBinary("k", kBytes, 5); },
     [](IASBundle* b, void* buffer, uint32_t* length) { return b->GetBinary("k", buffer, length); },
     5, BytesOf(kBytes, 5)},
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SizedGetterTest : public PropertyBagTest, public ::testing::WithParamInterface<SizedCase> {};

TEST_P(SizedGetterTest, AnswersTheSizeProtocol) {
  const SizedCase& c = GetParam();
  ASSERT_EQ(c.set(bag.Get()), NRX_S_OK);
  const uint32_t size = c.size;

  uint32_t length = 0;  // the size query
  EXPECT_EQ(c.get(bag.Get(), nullptr, &length), NRX_S_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, size);

  // The extra 8 bytes and the 0xEE filling show whether a getter writes to a short buffer or past
  // the stored size.
  std::vector<uint8_t> buffer(size + 8, 0xEE);
  length = size - 1;  // one byte short, with a buffer
  EXPECT_EQ(c.get(bag.Get(), buffer.data(), &length), NRX_S_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, size);
  EXPECT_EQ(buffer[0], 0xEE) << "nothing is copied into a short buffer";

  length = size;  // exactly
  ASSERT_EQ(c.get(bag.Get(), buffer.data(), &length), NRX_S_OK);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + size), c.bytes);
  EXPECT_EQ(buffer[size], 0xEE) << "only the stored size is copied";

  length = size + 8;  // larger
  EXPECT_EQ(c.get(bag.Get(), buffer.data(), &length), NRX_S_OK);
  // The length is both input and output: the buffer's size goes in and the stored size comes out,
  // also on success.
  EXPECT_EQ(length, size);

  length = size + 8;  // large enough, but no buffer
  // A null buffer is a size query only while the length is too small. With a sufficient length it
  // is an error, though the needed size is still reported.
  EXPECT_EQ(c.get(bag.Get(), nullptr, &length), NRX_E_INVALIDARG);
  EXPECT_EQ(length, size);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SizedGetterTest, ::testing::ValuesIn(kSizedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One value of each type, under a key named after it, and one under the empty key.
void FillEveryType(IASBundle* b) {
  // A fatal failure in this helper ends only the helper; the calling test goes on.
  ASSERT_EQ(b->SetInt32("i32", -7), NRX_S_OK);
  ASSERT_EQ(b->SetInt64("i64", 1LL << 40), NRX_S_OK);
  ASSERT_EQ(b->SetString("str", "ab"), NRX_S_OK);
  // The block made for "ab" holds 3 bytes and "abcd" needs 5. The new block adds "str" to the
  // source's key total a second time.
  ASSERT_EQ(b->SetString("str", "abcd"), NRX_S_OK);  // re-allocated in the source
  ASSERT_EQ(b->SetBinary("bin", kBytes, 5), NRX_S_OK);
  ASSERT_EQ(b->SetWString("wstr", L"wide"), NRX_S_OK);
  // The setters accept the empty key although the getters refuse it.
  ASSERT_EQ(b->SetInt32("", 9), NRX_S_OK);
}

TEST_F(PropertyBagTest, GetterOfAnotherTypeAnswersKeyAbsentAndLeavesTheLength) {
  FillEveryType(bag.Get());
  char buffer[16];
  int32_t i32 = 0;
  int64_t i64 = 0;
  // An arbitrary value that must survive every mismatched call, since an absent key reports no
  // size.
  uint32_t length = 77;
  // Key i holds type tag i, the getter of index i reads it; the last key is absent.
  const char* keys[] = {"i32", "i64", "str", "bin", "wstr", "absent"};
  const std::function<HRESULT(const char*)> getters[] = {
      [&](const char* key) { return bag->GetInt32(key, &i32); },
      [&](const char* key) { return bag->GetInt64(key, &i64); },
      [&](const char* key) { return bag->GetString(key, buffer, &length); },
      [&](const char* key) { return bag->GetBinary(key, buffer, &length); },
      [&](const char* key) {
        return bag->GetWString(key, reinterpret_cast<wchar_t*>(buffer), &length);
      },
  };
  for (size_t getter = 0; getter < std::size(getters); ++getter) {
    for (size_t key = 0; key < std::size(keys); ++key) {
      // Skips the pairs that match. The other 25 of the 30 pairs must all answer alike, so a wrong
      // type cannot be told from an absent key.
      if (getter != key) {
        EXPECT_EQ(getters[getter](keys[key]), NRX_E_KEY_ABSENT) << getter << " " << keys[key];
      }
    }
  }
  EXPECT_EQ(length, 77u);
  EXPECT_EQ(getters[0]("i32"), NRX_S_OK);
  EXPECT_EQ(i32, -7);
  EXPECT_EQ(getters[1]("i64"), NRX_S_OK);
  EXPECT_EQ(i64, 1LL << 40);
}

TEST_F(PropertyBagTest, RefusedArgumentsAnswerInvalidArgAndChangeNothing) {
  ASSERT_EQ(bag->SetString("k", "kept"), NRX_S_OK);
  ASSERT_EQ(bag->SetInt32("int", 1), NRX_S_OK);
  char buffer[8];
  uint32_t length = sizeof(buffer);
  int32_t i32 = 0;
  int32_t count = 0;
  void* out = nullptr;
  // Each call breaks one rule. They run one after the other on the same bag, and the checks after
  // the loop show that none of them stored anything.
  const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
      {"SetInt32 null key", [&] { return bag->SetInt32(nullptr, 1); }},
      {"SetString null value", [&] { return bag->SetString("k", nullptr); }},
      {"SetWString null value", [&] { return bag->SetWString("k", nullptr); }},
      {"SetBinary length 0", [&] { return bag->SetBinary("k", kBytes, 0); }},
      {"SetBinary negative length", [&] { return bag->SetBinary("k", kBytes, -1); }},
      {"SetBinary most negative length", [&] { return bag->SetBinary("k", kBytes, INT32_MIN); }},
      {"SetBinary null data", [&] { return bag->SetBinary("k", nullptr, 3); }},
      {"GetString null key", [&] { return bag->GetString(nullptr, buffer, &length); }},
      {"GetString empty key", [&] { return bag->GetString("", buffer, &length); }},
      {"GetString null length", [&] { return bag->GetString("k", buffer, nullptr); }},
      {"GetInt32 null out", [&] { return bag->GetInt32("int", nullptr); }},
      {"GetInt32 empty key", [&] { return bag->GetInt32("", &i32); }},
      {"GetCount null out", [&] { return bag->GetCount(nullptr); }},
      {"GetKeys null length", [&] { return bag->GetKeys(buffer, nullptr); }},
      {"GetValuePtr null out", [&] { return bag->GetValuePtr("k", nullptr); }},
      {"GetValuePtr null key", [&] { return bag->GetValuePtr(nullptr, &out); }},
      {"GetValuePtr empty key", [&] { return bag->GetValuePtr("", &out); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), NRX_E_INVALIDARG) << name;
  EXPECT_EQ(String(bag.Get(), "k"), "kept");
  // Only "k" and "int" are there, so no refused setter left an entry behind.
  EXPECT_EQ(bag->GetCount(&count), NRX_S_OK);
  EXPECT_EQ(count, 2);
}

// One value under the key "k": how to store it and whether the bag holds it.
struct Value {
  // Both functions own a copy of the value, so the static table below can keep them after the
  // helper that made them has returned. `held` uses the typed getter and so checks the stored type
  // along with the value.
  std::function<HRESULT(IASBundle*)> set;
  std::function<bool(IASBundle*)> held;
};

Value Int32(int32_t v) {
  return {[v](IASBundle* b) { return b->SetInt32("k", v); },
          [v](IASBundle* b) {
            int32_t out = 0;
            return b->GetInt32("k", &out) == NRX_S_OK && out == v;
          }};
}
Value Int64(int64_t v) {
  return {[v](IASBundle* b) { return b->SetInt64("k", v); },
          [v](IASBundle* b) {
            int64_t out = 0;
            return b->GetInt64("k", &out) == NRX_S_OK && out == v;
          }};
}
Value Str(std::string v) {
  return {[v](IASBundle* b) { return b->SetString("k", v.c_str()); },
          [v](IASBundle* b) {
            char out[32];
            uint32_t length = sizeof(out);
            // The reported length must be that of the new text, not the size of the block, which
            // may be larger after an in-place update.
            return b->GetString("k", out, &length) == NRX_S_OK && length == v.size() + 1 &&
                   out == v;
          }};
}
Value WStr(std::wstring v) {
  return {[v](IASBundle* b) { return b->SetWString("k", v.c_str()); },
          [v](IASBundle* b) {
            wchar_t out[32];
            uint32_t length = sizeof(out);
            // The buffer holds 32 wide characters, but its size and the reported length are given
            // in bytes.
            return b->GetWString("k", out, &length) == NRX_S_OK &&
                   length == (v.size() + 1) * sizeof(wchar_t) && out == v;
          }};
}
Value Bin(std::vector<uint8_t> v) {
  return {[v](IASBundle* b) { return b->SetBinary("k", v.data(), static_cast<int32_t>(v.size())); },
          [v](IASBundle* b) {
            uint8_t out[32];
            uint32_t length = sizeof(out);
            // The comparison runs only after the getter has succeeded, so `length` is already the
            // stored size and no longer the buffer's.
            return b->GetBinary("k", out, &length) == NRX_S_OK && BytesOf(out, length) == v;
          }};
}

struct UpdateCase {
  const char* name;
  Value first;
  Value second;
  bool reallocates;  // the second value does not fit the size the block was made for
};

class UpdateTest : public PropertyBagTest, public ::testing::WithParamInterface<UpdateCase> {};

// With the pool's next allocation failing, an in-place update still succeeds, while a
// re-allocation fails and keeps the old value; once the pool gives again it goes through
// and adds the key once more to the key-byte total.
TEST_P(UpdateTest, UpdatesInPlaceOnlyWithinTheFirstValuesSize) {
  const UpdateCase& c = GetParam();
  // The first value fixes the size of the block. Key total and block count are taken after it, so
  // later differences come from the second value alone.
  ASSERT_EQ(c.first.set(bag.Get()), NRX_S_OK);
  const int32_t keys_size = KeysSize(bag.Get());
  const long blocks = Outstanding();

  // Armed in both branches: the in-place update must not allocate at all, and the re-allocation
  // must run into the failure.
  FailAt(1);
  if (c.reallocates) {
    // A setter that gets no memory answers with the same code as a getter that finds no key.
    EXPECT_EQ(c.second.set(bag.Get()), NRX_E_KEY_ABSENT);
    EXPECT_TRUE(c.first.held(bag.Get())) << "a failed re-allocation keeps the old value";
    // 0 disarms the failure.
    FailAt(0);
    ASSERT_EQ(c.second.set(bag.Get()), NRX_S_OK);
    // The key "k" and its NUL are 2 bytes, counted again although the bag still has one entry.
    EXPECT_EQ(KeysSize(bag.Get()), keys_size + 2);
  } else {
    ASSERT_EQ(c.second.set(bag.Get()), NRX_S_OK);
    EXPECT_EQ(KeysSize(bag.Get()), keys_size);
  }
  EXPECT_TRUE(c.second.held(bag.Get()));
  EXPECT_EQ(Count(bag.Get()), 1);
  EXPECT_EQ(Outstanding(), blocks) << "the old block is returned";
}

// What counts is the bytes needed against the block's size, not the type. "ab" has 3 bytes and
// "abc" needs 4, so a new block is made. An int32 needs 4 and fits the 8 bytes of "abcdefg". L"ab"
// needs 12 and exactly fits a 12-byte binary.
const UpdateCase kUpdateCases[] = {
    {"longer_string", Str("ab"), Str("abc"), true},
    {"shorter_string", Str("abc"), Str("a"), false},
    {"string_of_the_same_size", Str("abc"), Str("xyz"), false},
    {"int32_over_a_longer_string", Str("abcdefg"), Int32(5), false},
    {"int64_over_int32", Int32(1), Int64(1LL << 40), true},
    {"int32_over_int64", Int64(1LL << 40), Int32(-3), false},
    {"string_over_a_short_int32_block", Int32(1), Str("abcdefg"), true},
    {"longer_binary", Bin({1, 2, 3}), Bin({1, 2, 3, 4}), true},
    {"wide_string_over_binary", Bin(std::vector<uint8_t>(12, 7)), WStr(L"ab"), false},
    {"longer_wide_string", WStr(L"ab"), WStr(L"abc"), true},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpdateTest, ::testing::ValuesIn(kUpdateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropertyBagTest, EmptyBagListsOnlyTheClosingNul) {
  EXPECT_EQ(Count(bag.Get()), 0);
  EXPECT_EQ(KeysSize(bag.Get()), 1);
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // A length equal to the total is enough.
  int32_t length = 1;
  ASSERT_EQ(bag->GetKeys(buffer, &length), NRX_S_OK);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(buffer[0], '\0');
  // Only the list itself is written, not the rest of the buffer.
  EXPECT_EQ(buffer[1], 'x');
}

TEST_F(PropertyBagTest, KeysComeInOrderWithTheEmptyKeyFirst) {
  ASSERT_EQ(bag->SetInt32("b", 1), NRX_S_OK);
  ASSERT_EQ(bag->SetInt32("a", 2), NRX_S_OK);
  ASSERT_EQ(bag->SetInt32("", 3), NRX_S_OK);  // stored, though no getter reaches it
  // The empty key counts 1 byte, "a" and "b" 2 each with their NULs, and the closing NUL 1.
  ASSERT_EQ(KeysSize(bag.Get()), 6);
  char buffer[8];
  int32_t length = 5;  // not above the total
  EXPECT_EQ(bag->GetKeys(buffer, &length), NRX_S_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 6);
  ASSERT_EQ(bag->GetKeys(buffer, &length), NRX_S_OK);
  // The list starts with the empty key's NUL and has more inside, so both strings need an explicit
  // length.
  EXPECT_EQ(std::string(buffer, length), std::string("\0a\0b\0\0", 6));
}

TEST_F(PropertyBagTest, KeyTotalGrowsWithReallocationsUntilClear) {
  ASSERT_EQ(bag->SetString("k", "ab"), NRX_S_OK);
  ASSERT_EQ(bag->SetString("k", "abc"), NRX_S_OK);  // re-allocated
  // The closing NUL is 1 byte and "k" with its NUL counts 2 for each of the two blocks made: 1 + 2
  // + 2.
  ASSERT_EQ(KeysSize(bag.Get()), 5);
  char buffer[8];
  // The buffer is measured against the total of 5, not against the 3 bytes that are then written.
  // The call corrects the length to what the list really takes.
  int32_t length = 5;
  ASSERT_EQ(bag->GetKeys(buffer, &length), NRX_S_OK);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(std::string(buffer, 3), std::string("k\0\0", 3));

  // Clear also sets the key total back, which the re-allocations had driven up.
  bag->Clear();
  ExpectEmptyAndReturned();
}

TEST_F(PropertyBagTest, ValuePtrAnswersTheTypeTag) {
  FillEveryType(bag.Get());
  EXPECT_EQ(Tag(bag.Get(), "i32"), 0);
  EXPECT_EQ(Tag(bag.Get(), "i64"), 1);
  EXPECT_EQ(Tag(bag.Get(), "str"), 2);
  EXPECT_EQ(Tag(bag.Get(), "bin"), 3);
  EXPECT_EQ(Tag(bag.Get(), "wstr"), 4);
  // A marker that is only compared, to show that an absent key leaves the out pointer alone.
  void* out = reinterpret_cast<void*>(0x55);
  EXPECT_EQ(bag->GetValuePtr("absent", &out), NRX_E_KEY_ABSENT);
  EXPECT_EQ(out, reinterpret_cast<void*>(0x55));
}

// The keys of a bag, as GetKeys lists them.
std::string Keys(IASBundle* b) {
  // Large enough for the keys used here. The list is cut by the length that comes back, since it
  // holds NULs of its own.
  char buffer[128];
  int32_t length = sizeof(buffer);
  return b->GetKeys(buffer, &length) == NRX_S_OK ? std::string(buffer, length) : "<failed>";
}

TEST_F(PropertyBagTest, CopyKeepsKeysTypesAndValues) {
  FillEveryType(bag.Get());
  _nrx_smart_ptr_t<IASBundle> copy = MakeASBundle();
  ASSERT_TRUE(copy);
  bag->CopyTo(copy.Get());

  // The lists are equal although the key totals are not: the source counted "str" twice and stands
  // at 27, the copy at 23.
  EXPECT_EQ(Keys(copy.Get()), Keys(bag.Get()));
  for (const char* key : {"i32", "i64", "str", "bin", "wstr"}) {
    EXPECT_EQ(Tag(copy.Get(), key), Tag(bag.Get(), key)) << key;
  }
  int32_t i32 = 0;
  int64_t i64 = 0;
  EXPECT_EQ(copy->GetInt32("i32", &i32), NRX_S_OK);
  EXPECT_EQ(i32, -7);
  EXPECT_EQ(copy->GetInt64("i64", &i64), NRX_S_OK);
  EXPECT_EQ(i64, 1LL << 40);
  EXPECT_EQ(String(copy.Get(), "str"), "abcd");
  uint8_t bytes[8];
  uint32_t length = sizeof(bytes);
  EXPECT_EQ(copy->GetBinary("bin", bytes, &length), NRX_S_OK);
  EXPECT_EQ(BytesOf(bytes, length), BytesOf(kBytes, 5));
  wchar_t wide[8];
  length = sizeof(wide);
  EXPECT_EQ(copy->GetWString("wstr", wide, &length), NRX_S_OK);
  EXPECT_EQ(std::wstring(wide), L"wide");
  // The copy's key total counts only its own insertions: "", i32, i64, str, bin, wstr.
  EXPECT_EQ(KeysSize(copy.Get()), 1 + 4 + 4 + 4 + 4 + 5 + 1);
  // The entry under the empty key is copied too, although no getter can read it.
  EXPECT_EQ(Count(copy.Get()), 6);
}

TEST_F(PropertyBagTest, CopyIntoItselfReturnsAtOnce) {
  FillEveryType(bag.Get());
  const std::string keys = Keys(bag.Get());
  const long blocks = Outstanding();
  // Serves as a trap: an allocation in either CopyTo would use up the failure, and the SetInt32
  // after them would then succeed.
  FailAt(1);
  bag->CopyTo(bag.Get());
  bag->CopyTo(nullptr);
  // Neither call allocated: the armed failure still hits the next allocation.
  EXPECT_EQ(bag->SetInt32("new", 1), NRX_E_KEY_ABSENT);
  EXPECT_EQ(Keys(bag.Get()), keys);
  EXPECT_EQ(Outstanding(), blocks);
}

// A destination that records the setters called on it and, from inside each, reads the
// source bag: that would wait forever if the copy held the source's lock meanwhile.
class RecordingDestination : public IASBundleBase {
 public:
  // The source is borrowed and not counted, so it must outlive this object.
  explicit RecordingDestination(IASBundle* source) : source_(source) {}
  std::vector<std::string> calls;

  void Clear() override {}
  void CopyTo(IASBundleBase*) override {}
  HRESULT SetInt32(const char* key, int32_t value) override {
    return Record("int32 " + std::string(key) + "=" + std::to_string(value));
  }
  HRESULT SetInt64(const char* key, int64_t value) override {
    return Record("int64 " + std::string(key) + "=" + std::to_string(value));
  }
  HRESULT SetString(const char* key, const char* value) override {
    return Record("string " + std::string(key) + "=" + value);
  }
  HRESULT SetWString(const char* key, const wchar_t* value) override {
    return Record("wstring " + std::string(key) + "=" + std::to_string(std::wcslen(value)));
  }
  HRESULT SetBinary(const char* key, const uint8_t* data, int32_t length) override {
    // Reading the last byte needs a length of at least 1, which holds because the bag refuses to
    // store an empty binary.
    return Record("binary " + std::string(key) + "=" + std::to_string(length) + "," +
                  std::to_string(data[length - 1]));
  }
  // The getters answer nothing useful, since a copy is expected to write to its destination and
  // not to read from it.
  HRESULT GetInt32(const char*, int32_t*) override { return NRX_E_NOTIMPL; }
  HRESULT GetInt64(const char*, int64_t*) override { return NRX_E_NOTIMPL; }
  HRESULT GetBinary(const char*, void*, uint32_t*) override { return NRX_E_NOTIMPL; }
  HRESULT GetString(const char*, char*, uint32_t*) override { return NRX_E_NOTIMPL; }
  HRESULT GetWString(const char*, wchar_t*, uint32_t*) override { return NRX_E_NOTIMPL; }
  HRESULT GetCount(int32_t*) override { return NRX_E_NOTIMPL; }
  HRESULT GetKeys(char*, int32_t*) override { return NRX_E_NOTIMPL; }
  HRESULT GetValuePtr(const char*, void**) override { return NRX_E_NOTIMPL; }

 private:
  HRESULT Record(std::string call) {
    // Takes the source's lock and also adds a key to it in the middle of the copy. In key order it
    // would come between "str" and "wstr", so a copy walking the live map would replay it as well.
    source_->SetInt32("touched_during_copy", 1);
    calls.push_back(std::move(call));
    return NRX_E_FAIL;  // ignored by the copy
  }
  IASBundle* source_;
};

TEST_F(PropertyBagTest, CopyReplaysEachEntryThroughItsSetterWithoutHoldingTheLock) {
  FillEveryType(bag.Get());
  RecordingDestination destination(bag.Get());
  bag->CopyTo(&destination);
  // The entries come in key order, with the empty key first. "touched_during_copy" is missing, so
  // the copy works on what the bag held when it began. All six calls arrive although each one
  // answered a failure.
  const std::vector<std::string> expected = {
      "int32 =9",        "binary bin=5,3", "int32 i32=-7", "int64 i64=1099511627776",
      "string str=abcd", "wstring wstr=4",
  };
  EXPECT_EQ(destination.calls, expected);
}

TEST_F(PropertyBagTest, BagsCopiedIntoEachOtherFromTwoThreadsBothFinish) {
  _nrx_smart_ptr_t<IASBundle> other = MakeASBundle();
  ASSERT_TRUE(other);
  ASSERT_EQ(bag->SetString("a", "from a"), NRX_S_OK);
  ASSERT_EQ(other->SetString("b", "from b"), NRX_S_OK);
  // If CopyTo held its own lock while taking the other bag's, the two threads could each hold one
  // lock and wait for the other's, and the joins below would never return.
  auto copy_many = [](IASBundle* from, IASBundle* to) {
    for (int i = 0; i < 500; ++i) from->CopyTo(to);
  };
  std::thread forward(copy_many, bag.Get(), other.Get());
  std::thread backward(copy_many, other.Get(), bag.Get());
  forward.join();
  backward.join();
  // Each bag ends up with both keys: its own, which the copies from the other side do not remove,
  // and the one copied in.
  for (IASBundle* b : {bag.Get(), other.Get()}) {
    EXPECT_EQ(String(b, "a"), "from a");
    EXPECT_EQ(String(b, "b"), "from b");
  }
}

TEST_F(PropertyBagTest, QueryInterfaceAnswersEachPartCounted) {
  IASBundle* raw = nullptr;
  ASSERT_EQ(CreateASBundle(&raw), NRX_S_OK);
  // dynamic_cast to void* gives the start of the whole object, whichever part the pointer names.
  void* start = dynamic_cast<void*>(raw);

  void* as_bundle = nullptr;
  ASSERT_EQ(raw->QueryInterface(IID_IASBundle, &as_bundle), NRX_S_OK);
  EXPECT_EQ(as_bundle, start);
  void* as_unknown = nullptr;
  ASSERT_EQ(raw->QueryInterface(IID_ISmartUnknown, &as_unknown), NRX_S_OK);
  EXPECT_EQ(as_unknown, static_cast<ISmartUnknown*>(raw));
  // The ISmartUnknown part does not lie at the object's start. An answered pointer may therefore
  // be used only as the interface that was asked for.
  EXPECT_NE(as_unknown, start);

  void* untouched = reinterpret_cast<void*>(0x55);
  const IID other{0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(raw->QueryInterface(other, &untouched), NRX_E_NOINTERFACE);
  EXPECT_EQ(untouched, reinterpret_cast<void*>(0x55));

  // Creation's reference and one per answer.
  EXPECT_EQ(static_cast<ISmartUnknown*>(as_unknown)->Release(), 2u);
  // The count was 3 after the two answers, and the refused query added nothing, so the three
  // releases return 2, 1 and 0.
  EXPECT_EQ(static_cast<IASBundle*>(as_bundle)->Release(), 1u);
  EXPECT_EQ(raw->Release(), 0u);
}

TEST_F(PropertyBagTest, CreateRefusesANullOut) {
  EXPECT_EQ(CreateASBundle(nullptr), NRX_E_INVALIDARG);
}

TEST_F(PropertyBagTest, NewKeyWithoutMemoryIsNotStoredAndLeaksNothing) {
  for (long failing : {1L, 2L}) {  // the entry block, then the map node
    SCOPED_TRACE(failing);
    FailAt(failing);
    EXPECT_EQ(bag->SetString("k", "value"), NRX_E_KEY_ABSENT);
    FailAt(0);
    EXPECT_EQ(Tag(bag.Get(), "k"), -1);
    // When the second allocation fails, the entry block from the first is already there and has to
    // be given back.
    ExpectEmptyAndReturned();
  }
}

// Whichever allocation of a copy fails, the source stays whole, the destination holds
// only correct values, and no block is left behind.
TEST_F(PropertyBagTest, CopyWithoutMemoryLosesAtMostEntriesAndLeaksNothing) {
  ASSERT_EQ(bag->SetInt32("a", 1), NRX_S_OK);
  ASSERT_EQ(bag->SetInt32("b", 2), NRX_S_OK);
  ASSERT_EQ(bag->SetInt32("c", 3), NRX_S_OK);
  const long source_blocks = Outstanding();
  bool copied_whole = false;
  // Each round lets one more allocation succeed before the failure. Once the failure lies beyond
  // the last allocation of the copy, all three keys arrive and the loop ends; the bound of 32
  // keeps a copy that never completes from looping forever.
  for (long failing = 1; !copied_whole && failing < 32; ++failing) {
    SCOPED_TRACE(failing);
    {
      _nrx_smart_ptr_t<IASBundle> copy = MakeASBundle();
      ASSERT_TRUE(copy);
      // Armed only after the destination exists, so the failure can hit nothing but the copy.
      FailAt(failing);
      bag->CopyTo(copy.Get());
      FailAt(0);
      int32_t value = 0;
      for (const char* key : {"a", "b", "c"}) {
        if (copy->GetInt32(key, &value) == NRX_S_OK) {
          // A key that did arrive must have its right value: "a" is 1, "b" is 2 and "c" is 3.
          EXPECT_EQ(value, key[0] - 'a' + 1);
        }
      }
      // Read before the scope ends, because leaving it destroys the destination and returns its
      // blocks for the count below.
      copied_whole = Count(copy.Get()) == 3;
    }
    EXPECT_EQ(Keys(bag.Get()), std::string("a\0b\0c\0\0", 7));
    EXPECT_EQ(Outstanding(), source_blocks);
  }
  EXPECT_TRUE(copied_whole);
}

TEST_F(PropertyBagTest, ConcurrentSettersKeepEveryKey) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value, since the loop changes it while the thread runs.
    threads.emplace_back([this, t] {
      const std::string own = "thread" + std::to_string(t);
      std::string text;
      for (int i = 0; i < kRounds; ++i) {
        text += 'x';  // grows, so most rounds re-allocate
        bag->SetString(own.c_str(), text.c_str());
        // The threads also fight over one key and keep changing its type, so updates in place and
        // re-allocations of the same entry meet.
        if (i % 2 == 0) {
          bag->SetInt32("shared", i);
        } else {
          bag->SetString("shared", text.c_str());
        }
        int32_t length = 0;
        // Reads the key total while other threads are changing it. The answer is not checked, as
        // it depends on the timing.
        bag->GetKeys(nullptr, &length);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  // One key per thread and the shared one, 9 in all.
  EXPECT_EQ(Count(bag.Get()), kThreads + 1);
  for (int t = 0; t < kThreads; ++t) {
    const std::string own = "thread" + std::to_string(t);
    uint32_t length = 0;
    EXPECT_EQ(bag->GetString(own.c_str(), nullptr, &length), NRX_S_BUFFER_TOO_SMALL);
    // The last text has 300 letters, and its terminator makes 301.
    EXPECT_EQ(length, static_cast<uint32_t>(kRounds + 1)) << own;
  }
  EXPECT_EQ(Outstanding(), baseline + 2 * (kThreads + 1)) << "one block and one node a key";
}

// A text of 4 GiB or more in little memory: one 2 MiB page run of 'a' mapped again and
// again, then a zero page holding the terminator.
class HugeText {
 public:
  static constexpr size_t kRun = 2u << 20;
  // 2^32 bytes, which are 2048 runs of 2 MiB.
  static constexpr size_t kLength = size_t{1} << 32;

  HugeText() { ready_ = Map(); }
  ~HugeText() {
    // Also runs when Map gave up halfway: the address is kept as soon as the range is reserved,
    // and one munmap removes whatever was laid over it.
    if (base_ != nullptr) munmap(base_, bytes_);
  }
  // A copy would unmap the same range a second time.
  HugeText(const HugeText&) = delete;
  HugeText& operator=(const HugeText&) = delete;

  // Null when the mapping could not be made.
  const char* text() const { return ready_ ? base_ : nullptr; }

 private:
  bool Map() {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // One page more than the text, for the terminator.
    bytes_ = kLength + page;
    // Reserves the addresses without access or memory behind them. The MAP_FIXED calls below
    // replace whatever lies at their address, so they may only aim into this range.
    void* range =
        mmap(nullptr, bytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) return false;
    base_ = static_cast<char*>(range);
    const int fd = memfd_create("huge_text", 0);
    if (fd < 0) return false;
    // The file must have its full size first, because touching a mapped page behind its end raises
    // SIGBUS.
    const bool mapped = ftruncate(fd, kRun) == 0 && MapRuns(fd);
    // The mappings keep the memory alive after the descriptor is closed.
    close(fd);
    // A fresh anonymous page is filled with zeros, so it ends the text both as char and as
    // wchar_t.
    return mapped && mmap(base_ + kLength, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                          -1, 0) != MAP_FAILED;
  }
  bool MapRuns(int fd) {
    // The mapping is shared, so the letters written through this first run appear in every later
    // one. Only this run needs to be writable.
    void* run = mmap(base_, kRun, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0);
    if (run == MAP_FAILED) return false;
    std::memset(run, 'a', kRun);
    // Starts behind the run that is already mapped and lays the same 2 MiB over each of the other
    // 2047 places.
    for (size_t offset = kRun; offset < kLength; offset += kRun) {
      if (mmap(base_ + offset, kRun, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED) {
        return false;
      }
    }
    return true;
  }

  char* base_ = nullptr;
  size_t bytes_ = 0;
  bool ready_ = false;
};

// Both sizes would look small if they were cut to 32 bits: strlen + 1 is 4294967297 and would
// become 1, and the wide text's (1073741824 + 1) * 4 is 4294967300 and would become 4. The setters
// must refuse them before that happens.
TEST_F(PropertyBagTest, TextsOfFourGibibytesOrMoreAreRefused) {
#if defined(__SANITIZE_THREAD__)
  // The length scan reads all 4 GiB, and ThreadSanitizer gives every byte read shadow memory
  // of its own (several times the text), which the mapped-again run cannot spare.
  GTEST_SKIP() << "measuring a 4 GiB text needs over 16 GB of shadow memory under ThreadSanitizer";
#endif
  HugeText huge;
  if (huge.text() == nullptr) GTEST_SKIP() << "cannot map a 4 GiB text";
  ASSERT_EQ(bag->SetInt32("k", 1), NRX_S_OK);
  // strlen + 1 and (wcslen + 1) * 4 are both just above 4 GiB - 1.
  EXPECT_EQ(bag->SetString("k", huge.text()), NRX_E_INVALIDARG);
  EXPECT_EQ(bag->SetWString("k", reinterpret_cast<const wchar_t*>(huge.text())), NRX_E_INVALIDARG);
  // The refused texts left the int32 under the same key in place.
  EXPECT_EQ(Tag(bag.Get(), "k"), 0);
}

}  // namespace
