// Storing digest texts from what the digest objects answer: only records of the right
// length become texts, and failures write nothing.
#include "scan/items/digest_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/bags/bundle_accessors.h"
#include "base/bags/common_bundle.h"
#include "jz_item_keys.h"

namespace {

// Counting is irrelevant for objects that live on the test's stack.
template <class I>
class StackObject : public I {
 public:
  // The answers are fixed and never 0, and nothing here deletes the object, so a smart pointer may
  // release it without ending its life.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  HRESULT QueryInterface(const IID&, void**) override { return NRX_E_NOINTERFACE; }
};

// A digest result whose records carry whatever length the case sets.
class FakeHashResult : public StackObject<INrxHashResult> {
 public:
  void Reserved1() override {}
  void Reserved2() override {}
  // Answers with the length set for the kind asked. An absent record returns false before out is
  // touched.
  bool Get(int kind, NrxHashRecord* out) override {
    const uint64_t length = kind == NRX_DIGEST_MD5 ? md5_length : sha1_length;
    if (length == kAbsent) return false;
    std::memset(out, 0, sizeof(*out));
    // Only the number is false when a case sets a wrong length; the bytes written below stay
    // within the record's own array.
    out->length = length;
    // Fills the whole array whatever the length says, so a caller can judge a record by its length
    // alone. The two patterns show which kind a text came from.
    std::memset(out->digest, kind == NRX_DIGEST_MD5 ? 0xAB : 0xCD, sizeof(out->digest));
    return true;
  }
  // The largest uint64_t marks a record that is not delivered, which keeps 0 free to mean an empty
  // one.
  static constexpr uint64_t kAbsent = ~0ull;
  // 16 and 20 bytes are the true sizes of MD5 and SHA-1, so an unchanged fake gives valid records.
  uint64_t md5_length = 16;
  uint64_t sha1_length = 20;
};

// A file digest object that answers with the fake result and writes each byte as two
// hexadecimal digits, refusing lengths as the real object does.
class FakeFileHash : public StackObject<INrxFileHash> {
 public:
  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved5() override {}
  void Reserved6() override {}
  // Needs room for 2 * length + 1 characters in out: a 16-byte digest takes 33 with the
  // terminator.
  HRESULT ToText(const uint8_t* digest, size_t length, int, wchar_t* out) override {
    // Counted before the refusal, so a conversion that fails still shows as attempted.
    ++conversions;
    if (fail_text || length > NRX_HASH_RECORD_CAPACITY) return NRX_E_INVALIDARG;
    static const wchar_t kDigits[] = L"0123456789abcdef";
    for (size_t i = 0; i < length; ++i) {
      // The high half comes first: 0xAB gives 10, 'a', and then 11, 'b'.
      out[2 * i] = kDigits[digest[i] >> 4];
      out[2 * i + 1] = kDigits[digest[i] & 15];
    }
    out[2 * length] = L'\0';
    return NRX_S_OK;
  }
  // Ignores the path and hands out its own member, so the result is valid only as long as this
  // object. The code and the result are set independently, which allows a failure that still
  // delivers a result and a success without one.
  HRESULT DigestFile(const wchar_t*, int kinds, int, int, INrxHashResult** out) override {
    asked_kinds = kinds;
    *out = answer_result ? &result : nullptr;
    return code;
  }
  HRESULT DigestFileText(const wchar_t*, int, int, int, wchar_t*) override { return NRX_E_NOTIMPL; }

  FakeHashResult result;
  HRESULT code = NRX_S_OK;
  bool answer_result = true;
  bool fail_text = false;
  int asked_kinds = 0;
  int conversions = 0;
};

// A buffer digest object with a fixed answer.
class FakeMemHash : public StackObject<INrxMemHash> {
 public:
  void Reserved1() override {}
  HRESULT DigestBuffer(const void*, int bytes, int kind, wchar_t* out) override {
    seen_bytes = bytes;
    seen_kind = kind;
    // On failure out is left as it was, so the caller has to go by the code and not by the text.
    if (NrxSucceeded(static_cast<uint32_t>(code))) std::wcscpy(out, L"00ff");
    return code;
  }
  HRESULT code = NRX_S_OK;
  // Starts at -1, which no real length equals, so a call that never happened is visible.
  int seen_bytes = -1;
  int seen_kind = 0;
};

std::wstring Repeat(const wchar_t* pair, int times) {
  std::wstring text;
  for (int i = 0; i < times; ++i) text += pair;
  return text;
}

// Asks only whether the key exists; the type is fetched and dropped, so a value of any type
// counts.
bool Has(IASBundle* info, const char* key) {
  void* type = nullptr;
  return info->GetValuePtr(key, &type) == NRX_S_OK;
}

TEST(StoreFileDigests, WritesBothTextsFromOneDigestOfBothKinds) {
  FakeFileHash hasher;
  _nrx_smart_ptr_t<IASBundle> info = MakeASBundle();
  ASSERT_TRUE(info);
  EXPECT_TRUE(StoreFileDigests(&hasher, L"/any", info.Get()));
  // The two kinds are asked for together, so the file need not be digested twice.
  EXPECT_EQ(hasher.asked_kinds, NRX_DIGEST_BOTH);
  // 16 bytes of 0xAB become 32 characters and 20 bytes of 0xCD become 40.
  EXPECT_EQ(GetBundleWString(info.Get(), item_keys::kFileMd5, L""), Repeat(L"ab", 16));
  EXPECT_EQ(GetBundleWString(info.Get(), item_keys::kFileSha1, L""), Repeat(L"cd", 20));
}

// A record whose length is not its kind's own is never converted, whatever it claims.
TEST(StoreFileDigests, RecordOfAnotherLengthLeavesOnlyItsKeyUnwritten) {
  struct Case {
    uint64_t md5_length;
    uint64_t sha1_length;
    bool md5_written;
    bool sha1_written;
  };
  // The swapped pair matters most: 20 and 16 are each right for the other kind, so a test against
  // the record's capacity alone would let both through. 1ull << 40 also needs the full 64 bits, as
  // cutting it to 32 would leave 0.
  const Case cases[] = {
      {16, 20, true, true},
      {20, 16, false, false},                      // lengths swapped
      {0, 20, false, true},                        // empty MD5
      {16, 21, true, false},                       // one byte too many
      {15, 19, false, false},                      // one byte short
      {16, 1ull << 40, true, false},               // beyond the record
      {FakeHashResult::kAbsent, 20, false, true},  // MD5 not delivered
  };
  for (const Case& c : cases) {
    FakeFileHash hasher;
    hasher.result.md5_length = c.md5_length;
    hasher.result.sha1_length = c.sha1_length;
    _nrx_smart_ptr_t<IASBundle> info = MakeASBundle();
    ASSERT_TRUE(info);
    // True even when neither text is written: the result tells that the digest was delivered, not
    // that a key was stored.
    EXPECT_TRUE(StoreFileDigests(&hasher, L"/any", info.Get()));
    EXPECT_EQ(Has(info.Get(), item_keys::kFileMd5), c.md5_written) << c.md5_length;
    EXPECT_EQ(Has(info.Get(), item_keys::kFileSha1), c.sha1_written) << c.sha1_length;
    // Equality here shows that a wrong length is turned away before ToText, not by it. The hasher
    // is new in each round, so the counter starts at 0.
    EXPECT_EQ(hasher.conversions, int(c.md5_written) + int(c.sha1_written));
  }
}

TEST(StoreFileDigests, FailedConversionLeavesItsKeyButStillSucceeds) {
  FakeFileHash hasher;
  // The lengths stay correct, so both records get as far as ToText and fail there.
  hasher.fail_text = true;
  _nrx_smart_ptr_t<IASBundle> info = MakeASBundle();
  ASSERT_TRUE(info);
  EXPECT_TRUE(StoreFileDigests(&hasher, L"/any", info.Get()));
  EXPECT_FALSE(Has(info.Get(), item_keys::kFileMd5));
  EXPECT_FALSE(Has(info.Get(), item_keys::kFileSha1));
}

TEST(StoreFileDigests, FailureCodeOrMissingResultWritesNothing) {
  // The first round fails by its code although a result is still handed out; the second succeeds
  // by its code but hands out null. Both have to be checked.
  for (const bool failure_code : {true, false}) {
    FakeFileHash hasher;
    if (failure_code)
      hasher.code = NRX_E_FAIL;
    else
      hasher.answer_result = false;
    _nrx_smart_ptr_t<IASBundle> info = MakeASBundle();
    ASSERT_TRUE(info);
    EXPECT_FALSE(StoreFileDigests(&hasher, L"/any", info.Get()));
    int32_t count = -1;
    info->GetCount(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(hasher.conversions, 0);
  }
}

TEST(StoreBufferDigest, StoresUnderTheKeyOfItsKindOrNothingOnFailure) {
  for (const int kind : {NRX_DIGEST_MD5, NRX_DIGEST_SHA1}) {
    // The key that must be filled and the one that must stay absent, so a mix-up of the kinds
    // fails both checks.
    const char* key = kind == NRX_DIGEST_MD5 ? item_keys::kFileMd5 : item_keys::kFileSha1;
    const char* other = kind == NRX_DIGEST_MD5 ? item_keys::kFileSha1 : item_keys::kFileMd5;
    FakeMemHash hasher;
    _nrx_smart_ptr_t<IASBundle> info = MakeASBundle();
    ASSERT_TRUE(info);
    EXPECT_TRUE(StoreBufferDigest(&hasher, "abc", 3, kind, info.Get()));
    EXPECT_EQ(hasher.seen_bytes, 3);
    EXPECT_EQ(hasher.seen_kind, kind);
    EXPECT_EQ(GetBundleWString(info.Get(), key, L""), L"00ff");
    EXPECT_FALSE(Has(info.Get(), other));

    FakeMemHash failing;
    failing.code = NRX_E_FAIL;
    // A new bundle is needed, because the first already holds the key whose absence is checked
    // below.
    _nrx_smart_ptr_t<IASBundle> untouched = MakeASBundle();
    ASSERT_TRUE(untouched);
    EXPECT_FALSE(StoreBufferDigest(&failing, "abc", 3, kind, untouched.Get()));
    EXPECT_FALSE(Has(untouched.Get(), key));
  }
}

}  // namespace
