// INrxMemHash and INrxFileHash of "module.base": MD5 and SHA1 of buffers and files against
// published vectors and OpenSSL's own one-shot digests, the result records, the text form
// and the argument errors.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "nrx_base.h"
#include "nrx_hash.h"
#include "scratch_dir.h"
#include "standin_library.h"

namespace standin_test {
namespace {

constexpr int kTextCapacity = 41;  // SHA1's 40 digits and the terminator

// The expected digests are wide lower-case text, the form the library writes, so they compare
// without conversion.
struct Vector {
  const char* label;
  std::string input;
  const wchar_t* md5;
  const wchar_t* sha1;
};

// Published test vectors of both algorithms.
const Vector kVectors[] = {
    {"empty", "", L"d41d8cd98f00b204e9800998ecf8427e", L"da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "abc", L"900150983cd24fb0d6963f7d28e17f72",
     L"a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"a million a", std::string(1000000, 'a'), L"7707d6ae4e027c70eea2a935c2296f21",
     L"34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

// Every kind other than MD5 yields the SHA1 text, so callers must pass one single kind and never
// the combined one.
const wchar_t* Expected(const Vector& vector, int kind) {
  return kind == NRX_DIGEST_MD5 ? vector.md5 : vector.sha1;
}

// OpenSSL's digest of `data` as lower-case hexadecimal wide text.
std::wstring OpenSslText(const std::string& data, int kind) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest, &length,
                       kind == NRX_DIGEST_MD5 ? EVP_md5() : EVP_sha1(), nullptr),
            1);
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring text;
  for (unsigned int i = 0; i < length; ++i) {
    // The high half of each byte comes first: 0xA9 adds "a" and then "9".
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 0x0F];
  }
  return text;
}

// 3 MiB that differ from chunk to chunk, so a skipped or repeated chunk changes the digest.
std::string LargeContents() {
  std::string data(3 * 1024 * 1024, '\0');
  // A fixed seed gives the same contents on every run, and unsigned overflow wraps by definition.
  uint32_t state = 12345;
  for (char& byte : data) {
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after short periods;
    // its lowest byte would recur every 256 steps.
    byte = static_cast<char>(state >> 24);
  }
  return data;
}

// Widens each char by itself, which is right for ASCII only. A name with multi-byte characters has
// to be spelled as a wide literal instead.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

class MemHashTest : public ObjectTest<INrxMemHash, kModuleBase, IID_INrxMemHash> {};

TEST_F(MemHashTest, buffer_digests_match_published_vectors_as_lower_case_text) {
  for (const Vector& vector : kVectors) {
    for (const int kind : {NRX_DIGEST_MD5, NRX_DIGEST_SHA1}) {
      SCOPED_TRACE(std::string(vector.label) + " kind " + std::to_string(kind));
      // One unit more than the longest text needs. SHA1 fills 0 to 39, puts its terminator at 40
      // and must leave 41 alone; for MD5 the guard is unit 33.
      wchar_t out[kTextCapacity + 1];
      std::wmemset(out, L'X', kTextCapacity + 1);
      // A failure has to end the test here, because the buffer may then hold no terminator and
      // reading it as a string would run past its end.
      ASSERT_EQ(object_->DigestBuffer(vector.input.data(), static_cast<int>(vector.input.size()),
                                      kind, out),
                NRX_S_OK);
      const size_t length = std::wcslen(Expected(vector, kind));
      EXPECT_EQ(std::wstring(out), Expected(vector, kind));
      EXPECT_EQ(out[length + 1], L'X');  // nothing written past the terminator
    }
  }
}

TEST_F(MemHashTest, bad_kind_negative_size_or_null_pointer_is_an_invalid_argument) {
  struct Case {
    const char* label;
    const void* data;
    int bytes;
    int kind;
    bool null_out;
  };
  // A null pointer is refused even with size 0. That differs from the empty vector above, whose
  // data pointer is not null and which has a valid digest.
  const Case kCases[] = {
      {"kind 0", "abc", 3, 0, false},
      {"kind both", "abc", 3, 3, false},
      {"kind -1", "abc", 3, -1, false},
      {"negative size", "abc", -1, NRX_DIGEST_MD5, false},
      {"null data", nullptr, 0, NRX_DIGEST_SHA1, false},
      {"null out", "abc", 3, NRX_DIGEST_MD5, true},
  };
  for (const Case& entry : kCases) {
    SCOPED_TRACE(entry.label);
    wchar_t out[kTextCapacity] = L"untouched";
    EXPECT_EQ(
        object_->DigestBuffer(entry.data, entry.bytes, entry.kind, entry.null_out ? nullptr : out),
        NRX_E_INVALIDARG);
    EXPECT_EQ(std::wstring(out), L"untouched");
  }
}

class FileHashTest : public ObjectTest<INrxFileHash, kModuleBase, IID_INrxFileHash> {
 protected:
  void SetUp() override {
    // The base fixture is set up first, since this override replaces its SetUp and the tests rely
    // on object_.
    ObjectTest::SetUp();
    ASSERT_FALSE(scratch_.path().empty());
  }

  // The record of `kind` from DigestFile of `path` over both kinds, as text via ToText;
  // empty when a step fails (the test has failed then).
  std::wstring RecordText(const std::wstring& path, int kind) {
    INrxHashResult* raw = nullptr;
    EXPECT_EQ(object_->DigestFile(path.c_str(), NRX_DIGEST_BOTH, 0, 0, &raw), NRX_S_OK);
    // The raw pointer is wrapped before the first early return, so each path out of the function
    // leaves it to the wrapper.
    ObjectPtr<INrxHashResult> result(raw);
    if (result == nullptr) return L"";
    NrxHashRecord record;
    // The non-zero fill makes the check of the reserved bytes meaningful: they read as zero only
    // if Get wrote them.
    std::memset(&record, 0xEE, sizeof(record));
    if (!result->Get(kind, &record)) {
      ADD_FAILURE() << "no record of kind " << kind;
      return L"";
    }
    EXPECT_EQ(record.length, kind == NRX_DIGEST_MD5 ? 16u : 20u);
    EXPECT_EQ(std::vector<uint8_t>(record.reserved, record.reserved + 8),
              std::vector<uint8_t>(8, 0));
    // Two digits for each byte of a full record and the terminator, so the buffer suffices for any
    // length ToText accepts.
    wchar_t text[2 * NRX_HASH_RECORD_CAPACITY + 1];
    EXPECT_EQ(object_->ToText(record.digest, record.length, 0, text), NRX_S_OK);
    return text;
  }

  // DigestFileText of `path` for `kind`; empty on failure (the test has failed then).
  std::wstring FileText(const std::wstring& path, int kind) {
    // Starts zeroed, so a call that fails without writing returns empty text.
    wchar_t text[kTextCapacity] = {};
    EXPECT_EQ(object_->DigestFileText(path.c_str(), kind, 0, 0, text), NRX_S_OK);
    return text;
  }

  ScratchDir scratch_;
};

TEST_F(FileHashTest, file_digests_match_published_vectors_in_records_and_as_text) {
  for (const Vector& vector : kVectors) {
    SCOPED_TRACE(vector.label);
    const std::wstring path = Wide(scratch_.Write("vector.bin", vector.input));
    for (const int kind : {NRX_DIGEST_MD5, NRX_DIGEST_SHA1}) {
      SCOPED_TRACE(kind);
      EXPECT_EQ(RecordText(path, kind), Expected(vector, kind));
      EXPECT_EQ(FileText(path, kind), Expected(vector, kind));
    }
  }
}

TEST_F(FileHashTest, large_file_with_a_non_ascii_name_matches_openssl) {
  const std::string contents = LargeContents();
  const std::string path = scratch_.Write("gro\xc3\x9f-\xe6\x96\x87.bin", contents);
  // Must name the same file as the UTF-8 bytes above: C3 9F is U+00DF and E6 96 87 is U+6587. The
  // library can open it only if it converts the wide path to those bytes.
  const std::wstring wide_path = Wide(scratch_.path()) + L"gro\u00df-\u6587.bin";
  for (const int kind : {NRX_DIGEST_MD5, NRX_DIGEST_SHA1}) {
    SCOPED_TRACE(kind);
    const std::wstring expected = OpenSslText(contents, kind);
    EXPECT_EQ(RecordText(wide_path, kind), expected);
    EXPECT_EQ(FileText(wide_path, kind), expected);
  }
  // The update flag changes nothing.
  wchar_t text[kTextCapacity] = {};
  EXPECT_EQ(object_->DigestFileText(wide_path.c_str(), NRX_DIGEST_SHA1, 0, 1, text), NRX_S_OK);
  EXPECT_EQ(std::wstring(text), OpenSslText(contents, NRX_DIGEST_SHA1));
}

TEST_F(FileHashTest, result_of_one_kind_has_no_record_of_the_other_or_of_unknown_kinds) {
  const std::wstring path = Wide(scratch_.Write("abc.txt", "abc"));
  INrxHashResult* raw = nullptr;
  ASSERT_EQ(object_->DigestFile(path.c_str(), NRX_DIGEST_SHA1, 0, 0, &raw), NRX_S_OK);
  ObjectPtr<INrxHashResult> result(raw);
  ASSERT_NE(result, nullptr);

  NrxHashRecord record;
  std::memset(&record, 0xEE, sizeof(record));
  EXPECT_FALSE(result->Get(NRX_DIGEST_MD5, &record));
  EXPECT_FALSE(result->Get(0, &record));
  // The combined kind is valid when asking for digests but names no single record.
  EXPECT_FALSE(result->Get(NRX_DIGEST_BOTH, &record));
  EXPECT_EQ(record.length, 0xEEEEEEEEEEEEEEEEu);  // untouched
  EXPECT_FALSE(result->Get(NRX_DIGEST_SHA1, nullptr));
  EXPECT_TRUE(result->Get(NRX_DIGEST_SHA1, &record));
  EXPECT_EQ(record.length, 20u);

  // It answers only the root interface.
  void* out = nullptr;
  EXPECT_EQ(result->QueryInterface(IID_ISmartUnknown, &out), NRX_S_OK);
  EXPECT_EQ(out, result.get());
  // A successful QueryInterface hands out a reference of its own, which is given back here apart
  // from the one held by result.
  static_cast<ISmartUnknown*>(out)->Release();
  EXPECT_EQ(result->QueryInterface(IID_INrxFileHash, &out), NRX_E_NOINTERFACE);
}

TEST_F(FileHashTest, unreadable_paths_fail_and_bad_arguments_are_invalid) {
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so the
  // library must refuse it without waiting.
  const std::string fifo = scratch_.path() + "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::wstring readable = Wide(scratch_.Write("abc.txt", "abc"));
  // A lone surrogate has no UTF-8 encoding, so this path is a bad argument rather than a file that
  // cannot be opened.
  const wchar_t kSurrogate[] = {L'/', 0xD800, L'\0'};
  struct Case {
    const char* label;
    std::wstring path;
    // Needed as a flag because a std::wstring cannot hold a null pointer.
    bool null_path;
    int kind;
    HRESULT expected;
  };
  const Case kCases[] = {
      {"missing file", Wide(scratch_.path()) + L"missing", false, NRX_DIGEST_MD5, NRX_E_FAIL},
      {"directory", Wide(scratch_.path()), false, NRX_DIGEST_MD5, NRX_E_FAIL},
      {"FIFO without a writer", Wide(fifo), false, NRX_DIGEST_SHA1, NRX_E_FAIL},
      {"path with a surrogate", kSurrogate, false, NRX_DIGEST_MD5, NRX_E_INVALIDARG},
      {"null path", L"", true, NRX_DIGEST_MD5, NRX_E_INVALIDARG},
      {"kind 0", readable, false, 0, NRX_E_INVALIDARG},
      {"kind 4", readable, false, 4, NRX_E_INVALIDARG},
      {"kind -1", readable, false, -1, NRX_E_INVALIDARG},
  };
  for (const Case& entry : kCases) {
    SCOPED_TRACE(entry.label);
    const wchar_t* path = entry.null_path ? nullptr : entry.path.c_str();
    // A non-null marker that is never dereferenced. It shows that a failing DigestFile sets the
    // result to null, whereas a failing DigestFileText leaves its buffer as it was.
    INrxHashResult* result = reinterpret_cast<INrxHashResult*>(0x1234);
    EXPECT_EQ(object_->DigestFile(path, entry.kind, 0, 0, &result), entry.expected);
    EXPECT_EQ(result, nullptr);
    wchar_t text[kTextCapacity] = L"untouched";
    EXPECT_EQ(object_->DigestFileText(path, entry.kind, 0, 0, text), entry.expected);
    EXPECT_EQ(std::wstring(text), L"untouched");
  }

  wchar_t text[kTextCapacity] = L"untouched";
  EXPECT_EQ(object_->DigestFile(readable.c_str(), NRX_DIGEST_BOTH, 0, 0, nullptr),
            NRX_E_INVALIDARG);
  // Both kinds together are fine for DigestFile, but the text form has room for one digest only
  // and refuses them.
  EXPECT_EQ(object_->DigestFileText(readable.c_str(), NRX_DIGEST_BOTH, 0, 0, text),
            NRX_E_INVALIDARG);
  EXPECT_EQ(object_->DigestFileText(readable.c_str(), NRX_DIGEST_MD5, 0, 0, nullptr),
            NRX_E_INVALIDARG);
  EXPECT_EQ(std::wstring(text), L"untouched");
}

TEST_F(FileHashTest, to_text_writes_up_to_a_full_record_and_refuses_more_or_null) {
  // One byte beyond the capacity, so the oversized request below still points at real memory.
  uint8_t bytes[NRX_HASH_RECORD_CAPACITY + 1];
  for (size_t i = 0; i < sizeof(bytes); ++i) bytes[i] = static_cast<uint8_t>(i);
  std::vector<wchar_t> text(2 * sizeof(bytes) + 1, L'X');

  EXPECT_EQ(object_->ToText(bytes, 0, 0, text.data()), NRX_S_OK);
  EXPECT_EQ(text[0], L'\0');
  // Each byte equals its index, so starting at 0xA9 gives the bytes A9, AA and AB.
  EXPECT_EQ(object_->ToText(bytes + 0xA9, 3, 0, text.data()), NRX_S_OK);
  EXPECT_EQ(std::wstring(text.data()), L"a9aaab");
  EXPECT_EQ(object_->ToText(bytes, NRX_HASH_RECORD_CAPACITY, 0, text.data()), NRX_S_OK);
  EXPECT_EQ(std::wstring(text.data()).size(), 2 * NRX_HASH_RECORD_CAPACITY);
  // Two digits per byte put character 508 at byte 254, so the tail must be FE and FF, the last
  // bytes of a full record.
  EXPECT_EQ(std::wstring(text.data()).substr(508), L"feff");

  // Refilled so that the final check can tell that none of the refused calls wrote to the buffer.
  text.assign(text.size(), L'X');
  EXPECT_EQ(object_->ToText(bytes, NRX_HASH_RECORD_CAPACITY + 1, 0, text.data()), NRX_E_INVALIDARG);
  EXPECT_EQ(object_->ToText(nullptr, 3, 0, text.data()), NRX_E_INVALIDARG);
  EXPECT_EQ(object_->ToText(bytes, 3, 0, nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(text[0], L'X');
}

TEST_F(FileHashTest, one_object_of_each_kind_digests_on_many_threads_at_once) {
  const Vector& vector = kVectors[2];
  const std::wstring path = Wide(scratch_.Write("shared.bin", vector.input));
  ObjectPtr<INrxMemHash> mem_hash = Create<INrxMemHash>(kModuleBase, IID_INrxMemHash);
  ASSERT_NE(mem_hash, nullptr);
  // Threads 0 and 2 compute MD5, 1 and 3 SHA1, all through the same two objects. Each counts its
  // failures, and the test compares the totals afterwards.
  const std::vector<int> faults = RunOnThreads(4, [&](int thread) {
    const int kind = thread % 2 == 0 ? NRX_DIGEST_MD5 : NRX_DIGEST_SHA1;
    int failed = 0;
    for (int round = 0; round < 5; ++round) {
      wchar_t text[kTextCapacity] = {};
      failed += object_->DigestFileText(path.c_str(), kind, 0, 0, text) == NRX_S_OK &&
                        std::wstring(text) == Expected(vector, kind)
                    ? 0
                    : 1;
      // The buffer still holds the matching text of the file digest, so the return code is tested
      // first; without it a call that wrote nothing would pass.
      failed += mem_hash->DigestBuffer(vector.input.data(), static_cast<int>(vector.input.size()),
                                       kind, text) == NRX_S_OK &&
                        std::wstring(text) == Expected(vector, kind)
                    ? 0
                    : 1;
    }
    return failed;
  });
  EXPECT_EQ(faults, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace standin_test
