// Shared pieces of the scan-result tests: the helper singleton, items with engine reports,
// and readers of the results' byte properties.
#ifndef TESTS_SCAN_SCAN_RESULT_TEST_SUPPORT_H_
#define TESTS_SCAN_SCAN_RESULT_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "item_test_support.h"
#include "jz_item_keys.h"
#include "scan/results/scan_result_helper.h"

namespace testing_support {

// Releases a result at the end of a case.
struct ReleaseResult {
  void operator()(IJzResult* result) const { result->Release(); }
};
using OwnedResult = std::unique_ptr<IJzResult, ReleaseResult>;

class ScanResultTest : public ItemTest {
 protected:
  static const CScanResultHelper& Helper() {
    const CScanResultHelper* helper = Base::single_instance<CScanResultHelper>::instance();
    EXPECT_NE(helper, nullptr);
    return *helper;
  }

  // An item of both engines whose basic information holds `numbers` and `texts`.
  static _nrx_smart_ptr_t<IJZScanItem> FileItem(
      std::initializer_list<std::pair<const char*, int32_t>> numbers,
      std::initializer_list<std::pair<const char*, const wchar_t*>> texts) {
    _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
    Impl(item.Get())->SetScannerList({1, 2});
    item->SetBasicInfo(Bag(numbers, texts).Get());
    return item;
  }
  // A path item with hashes and a file type.
  static _nrx_smart_ptr_t<IJZScanItem> HashedFile() {
    return FileItem({{item_keys::kFileType, 7}}, {{item_keys::kFilePath, L"/samples/a.exe"},
                                                  {item_keys::kFileMd5, L"md5text"},
                                                  {item_keys::kFileSha1, L"sha1text"}});
  }
  // The result names the file of HashedFile with its hashes.
  static void ExpectHashedFileIdentity(IJzResult* result) {
    EXPECT_STREQ(result->GetFilePath(), "/samples/a.exe");
    EXPECT_STREQ(result->GetFileMd5(), "md5text");
    EXPECT_STREQ(result->GetFileSha1(), "sha1text");
  }
  // An engine's verdict on the whole item.
  static _nrx_smart_ptr_t<IASBundle> Verdict(const wchar_t* virus_name, int32_t risk_class,
                                             int32_t scanner_id, int32_t threat) {
    return Bag({{item_keys::kRiskOrder, 1},
                {item_keys::kRiskClass, risk_class},
                {item_keys::kScannerId, scanner_id},
                {item_keys::kThreatVirus, threat}},
               {{item_keys::kVirusName, virus_name}});
  }

  // The integer property `name` of `result`; none when it was not stored.
  template <class Int>
  static std::optional<Int> IntProperty(IJzResult* result, const char* name) {
    const char* bytes = result->GetProperty(name);
    if (bytes == nullptr) return std::nullopt;
    Int value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
};

}  // namespace testing_support

#endif  // TESTS_SCAN_SCAN_RESULT_TEST_SUPPORT_H_
