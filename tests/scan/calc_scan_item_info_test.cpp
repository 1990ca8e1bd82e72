// Digests of files and buffers through the base library's digest objects, compared with
// OpenSSL's own, and the states in which nothing is computed.
#include "scan/items/calc_scan_item_info.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "base/bags/bundle_accessors.h"
#include "base/bags/common_bundle.h"
#include "base/object/single_instance.h"
#include "jz_item_keys.h"
#include "log_capture.h"
#include "openssl_hex_digest.h"
#include "temp_sdk_root.h"

namespace {

using testing_support::LogCapture;

// Runs the shared JzCalcScanItemInfo over files and buffers and reads the digests back from a
// bundle as lower-case hexadecimal text. The fixture calls Init before a case and Uninit after it,
// because the calculator outlives the cases while the bundle and the scratch directory are new for
// each. Expected texts are computed by OpenSSL from the same bytes. Refused input is checked by
// its false result and, in most cases, by a bundle that still counts zero entries. The log capture
// is registered during static initialisation, so it is in place before the first case runs, and
// the test framework owns it.
const auto* log_environment = ::testing::AddGlobalTestEnvironment(new LogCapture);

std::wstring Expected(const EVP_MD* md, const std::string& data) {
  return testing_support::OpenSslHexDigest(md, data);
}

// Widens byte by byte without decoding, so it suits ASCII paths only.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

class CalcScanItemInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calc_ = Base::single_instance<JzCalcScanItemInfo>::instance();
    ASSERT_NE(calc_, nullptr);
    ASSERT_TRUE(calc_->Init());
    info_ = MakeASBundle();
    ASSERT_TRUE(info_);
  }
  void TearDown() override { calc_->Uninit(); }

  bool Has(const char* key) {
    void* type = nullptr;
    return info_->GetValuePtr(key, &type) == NRX_S_OK;
  }
  // The fallback can never equal a hexadecimal digest, so a missing key fails the comparison
  // instead of looking like an empty text.
  std::wstring Text(const char* key) { return GetBundleWString(info_.Get(), key, L"<none>"); }
  int32_t Count() {
    // Starts at -1 so that a count that was never written is not taken for an empty bundle.
    int32_t count = -1;
    info_->GetCount(&count);
    return count;
  }

  JzCalcScanItemInfo* calc_ = nullptr;
  _nrx_smart_ptr_t<IASBundle> info_;
  testing_support::TempSdkRoot files_;
};

TEST_F(CalcScanItemInfoTest, FileDigestsMatchOpenSsl) {
  // The file name and the bundle are reused, so each later round must also replace the digests of
  // the one before. 70000 bytes is more than 64 KiB, so a reader with a buffer of that size needs
  // more than one read.
  for (const std::string& content : {std::string(), std::string("abc"), std::string(70000, 'z')}) {
    files_.Write("sample", content);
    ASSERT_TRUE(calc_->CalcFileHash(Wide(files_.path() + "sample").c_str(), info_.Get()));
    EXPECT_EQ(Text(item_keys::kFileMd5), Expected(EVP_md5(), content)) << content.size();
    EXPECT_EQ(Text(item_keys::kFileSha1), Expected(EVP_sha1(), content)) << content.size();
  }
}

TEST_F(CalcScanItemInfoTest, BufferDigestsMatchOpenSslAndOverwriteEarlierKeys) {
  const std::string data = "The quick brown fox jumps over the lazy dog";
  // Both keys are filled beforehand, the second with an integer, so storing a digest has to
  // replace the value and, for SHA-1, its type as well.
  info_->SetWString(item_keys::kFileMd5, L"stale");
  info_->SetInt32(item_keys::kFileSha1, 7);
  const auto length = static_cast<uint32_t>(data.size());
  ASSERT_TRUE(calc_->CalcMemMD5(data.data(), length, info_.Get()));
  ASSERT_TRUE(calc_->CalcMemSHA1(data.data(), length, info_.Get()));
  // A literal here checks the format independently of the OpenSSL helper: 32 lower-case digits
  // without separators.
  EXPECT_EQ(Text(item_keys::kFileMd5), L"9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(Text(item_keys::kFileSha1), Expected(EVP_sha1(), data));
}

TEST_F(CalcScanItemInfoTest, EmptyBufferIsLeftToTheDigestObject) {
  // Gives the calls a valid address with length 0, which keeps the empty buffer apart from the
  // null one below.
  const char byte = 0;
  ASSERT_TRUE(calc_->CalcMemMD5(&byte, 0, info_.Get()));
  ASSERT_TRUE(calc_->CalcMemSHA1(&byte, 0, info_.Get()));
  EXPECT_EQ(Text(item_keys::kFileMd5), Expected(EVP_md5(), ""));
  EXPECT_EQ(Text(item_keys::kFileSha1), Expected(EVP_sha1(), ""));
  // A null buffer is refused by the digest object, so nothing is stored.
  auto empty = MakeASBundle();
  EXPECT_FALSE(calc_->CalcMemMD5(nullptr, 0, empty.Get()));
}

TEST_F(CalcScanItemInfoTest, UnreadableFileWritesNothing) {
  for (const std::string& path : {files_.path() + "absent", files_.path() + "conf"}) {
    EXPECT_FALSE(calc_->CalcFileHash(Wide(path).c_str(), info_.Get())) << path;
    EXPECT_EQ(Count(), 0);
  }
  EXPECT_FALSE(calc_->CalcFileHash(nullptr, info_.Get()));
  EXPECT_EQ(Count(), 0);
}

// The digest object counts in an int: a longer buffer is not read at all, the item keeps no
// hashes and the reason is logged.
TEST_F(CalcScanItemInfoTest, BufferBeyondIntRangeGetsNoDigestAndIsLogged) {
  const char byte = 'x';  // never read: the length is refused first
  // The captured log keeps growing, so only the text after this position belongs to this case.
  const size_t mark = LogCapture::Text().size();
  // The first value past the int range, 2147483648, and the largest uint32_t. Adding 1u keeps the
  // sum unsigned; INT_MAX + 1 would overflow.
  for (const uint32_t length : {static_cast<uint32_t>(INT_MAX) + 1u, UINT32_MAX}) {
    EXPECT_FALSE(calc_->CalcMemMD5(&byte, length, info_.Get()));
    EXPECT_FALSE(calc_->CalcMemSHA1(&byte, length, info_.Get()));
  }
  EXPECT_EQ(Count(), 0);
  // Two lengths times two digest kinds give four messages.
  EXPECT_EQ(LogCapture::Count(LogCapture::TextSince(mark), "bytes too large to digest"), 4);
  EXPECT_NE(LogCapture::TextSince(mark).find("buffer of [2147483648]"), std::string::npos);
}

TEST_F(CalcScanItemInfoTest, NothingIsComputedBeforeInitOrAfterUninit) {
  files_.Write("sample", "abc");
  const std::wstring path = Wide(files_.path() + "sample");
  // The first round starts from the fixture's Init, the second from the one made in the loop, so
  // the whole cycle is shown to be repeatable.
  for (int round = 0; round < 2; ++round) {
    calc_->Uninit();
    EXPECT_FALSE(calc_->CalcFileHash(path.c_str(), info_.Get()));
    EXPECT_FALSE(calc_->CalcMemMD5("abc", 3, info_.Get()));
    EXPECT_FALSE(calc_->CalcMemSHA1("abc", 3, info_.Get()));
    EXPECT_EQ(Count(), 0);
    // Init after Uninit creates the objects again.
    ASSERT_TRUE(calc_->Init());
    EXPECT_TRUE(calc_->Init());
    EXPECT_TRUE(calc_->CalcMemMD5("abc", 3, info_.Get()));
    // Removes the MD5 just stored; otherwise the next round would count 1 where it expects 0.
    info_->Clear();
  }
}

TEST_F(CalcScanItemInfoTest, NullBundleIsRefused) {
  EXPECT_FALSE(calc_->CalcFileHash(L"/etc/hostname", nullptr));
  EXPECT_FALSE(calc_->CalcMemMD5("abc", 3, nullptr));
  EXPECT_FALSE(calc_->CalcMemSHA1("abc", 3, nullptr));
}

// Many scan threads digest at once with the one pair of objects.
TEST_F(CalcScanItemInfoTest, ConcurrentCalculationsAllSucceed) {
  files_.Write("sample", "concurrent");
  const std::wstring path = Wide(files_.path() + "sample");
  const std::wstring md5 = Expected(EVP_md5(), "concurrent");
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized, so each thread can increment its own element
  // without a lock.
  std::vector<int> matches(8, 0);
  for (size_t t = 0; t < matches.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        // A bundle of its own for each pass leaves the calculator and the file as the only things
        // the threads share.
        auto info = MakeASBundle();
        const bool file = calc_->CalcFileHash(path.c_str(), info.Get());
        // Writes the same MD5 key as the file call, so the text compared next is the buffer's; the
        // file call counts through its result.
        const bool mem = calc_->CalcMemMD5("concurrent", 10, info.Get());
        if (file && mem && GetBundleWString(info.Get(), item_keys::kFileMd5, L"") == md5)
          ++matches[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const int count : matches) EXPECT_EQ(count, 50);
}

}  // namespace
