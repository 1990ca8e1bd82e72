// Shared pieces of the item and content tests: a fixture over the stand-in memory pool
// whose settings can keep container members, and small makers of items, contents and bags.
#ifndef TESTS_SCAN_ITEM_TEST_SUPPORT_H_
#define TESTS_SCAN_ITEM_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "base/bags/bundle_accessors.h"
#include "base/bags/common_bundle.h"
#include "base/config/conf_helper.h"
#include "base/object/single_instance.h"
#include "pool_fixture.h"
#include "scan/items/file_content.h"
#include "scan/items/scan_item.h"
#include "temp_sdk_root.h"

namespace testing_support {

// Every case starts with the base library up and ends with every pool block returned.
class ItemTest : public PoolFixture {
 protected:
  // Loads settings in which "package_found_virus_continue" is `keep`.
  void KeepContainerMembers(bool keep) {
    files_.Write("conf/jzsdk.ini",
                 std::string("[scan]\npackage_found_virus_continue=") + (keep ? "1" : "0") + "\n");
    CJzConfHelper* settings = Base::single_instance<CJzConfHelper>::instance();
    ASSERT_NE(settings, nullptr);
    settings->Load((files_.path() + "conf/jzsdk.ini").c_str());
    ASSERT_EQ(settings->IsPackageFoundVirusContinue(), keep);
  }

  static _nrx_smart_ptr_t<IJZScanItem> NewItem() {
    _nrx_smart_ptr_t<IJZScanItem> item;
    EXPECT_EQ(CJzScanItem::CreateInstance(item.ReleaseAndGetAddressOf()), NRX_S_OK);
    return item;
  }
  // The class behind an item that CJzScanItem made.
  static CJzScanItem* Impl(IJZScanItem* item) { return static_cast<CJzScanItem*>(item); }

  static _nrx_smart_ptr_t<IJzFileContent> NewContent() {
    _nrx_smart_ptr_t<IJzFileContent> content;
    EXPECT_EQ(MakeObject<CJzFileContent>(content), NRX_S_OK);
    return content;
  }
  static CJzFileContent* Impl(IJzFileContent* content) {
    return static_cast<CJzFileContent*>(content);
  }

  // A bag with integer and wide-text entries.
  static _nrx_smart_ptr_t<IASBundle> Bag(
      std::initializer_list<std::pair<const char*, int32_t>> numbers,
      std::initializer_list<std::pair<const char*, const wchar_t*>> texts = {}) {
    _nrx_smart_ptr_t<IASBundle> bag = MakeASBundle();
    EXPECT_TRUE(bag);
    for (const auto& entry : numbers) bag->SetInt32(entry.first, entry.second);
    for (const auto& entry : texts) bag->SetWString(entry.first, entry.second);
    return bag;
  }
  static int32_t Count(IASBundle* bag) {
    int32_t count = -1;
    bag->GetCount(&count);
    return count;
  }
  // An object's reference count, read by adding one and dropping it again.
  template <class I>
  static uint32_t References(I* object) {
    object->AddRef();
    return object->Release();
  }

 private:
  TempSdkRoot files_;
};

}  // namespace testing_support

#endif  // TESTS_SCAN_ITEM_TEST_SUPPORT_H_
