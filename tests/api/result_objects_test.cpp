// Result objects and their sub-results over the stand-in memory pool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/result/jz_result_impl.h"
#include "api/result/jz_sub_result_impl.h"
#include "base/bags/common_bundle.h"
#include "fake_scan_item.h"
#include "pool_fixture.h"

namespace {

using ResultObjectsTest = testing_support::PoolFixture;

TEST_F(ResultObjectsTest, FreshErrorResultAnswersNotHandledAndNoSubResults) {
  JzResultImpl* result = CreateJzResult("/data/a.exe", false, 2, "", "");
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->IsSuccess());
  EXPECT_FALSE(result->IsDetected());
  EXPECT_EQ(result->GetErrorCode(), 2);
  EXPECT_EQ(result->GetHandleStatus(), 0x500);
  EXPECT_EQ(result->GetScannerId(), 0u);
  EXPECT_STREQ(result->GetFilePath(), "/data/a.exe");
  EXPECT_STREQ(result->GetFileMd5(), "");
  EXPECT_STREQ(result->GetFileSha1(), "");
  EXPECT_STREQ(result->GetVirusName(), "");
  EXPECT_STREQ(result->GetMainName(), "");
  EXPECT_EQ(result->GetSubResultCount(), 0u);
  // A marker address that is never dereferenced. Finding it unchanged shows that a refused index
  // leaves the caller's pointer alone, so callers must go by the return value.
  IJzSubResult* untouched = reinterpret_cast<IJzSubResult*>(0x1);
  EXPECT_EQ(result->GetSubResult(0, &untouched), 1);
  EXPECT_EQ(untouched, reinterpret_cast<IJzSubResult*>(0x1));
  result->Release();
}

// Answers 0, 2 and -1 to -4 have statuses of their own; 1 and values outside the known range, here
// 3 and -5, fall back to 0x500, the status of a fresh sub-result.
TEST_F(ResultObjectsTest, SetHandleRetMapsEngineAnswersToMemberStatuses) {
  const struct {
    int answer;
    long status;
  } cases[] = {{0, 0x601},  {1, 0x500},  {2, 0x602}, {-1, 0x603}, {-2, 0x604},
               {-3, 0x605}, {-4, 0x606}, {3, 0x500}, {-5, 0x500}};
  JzSubResultImpl* sub = CreateJzSubResult("m.bin", "Trojan.X", "Trojan");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetStatus(), 0x500);
  for (const auto& c : cases) {
    // Moves the status away from the expected one first. For answer 1 it becomes 0x601 and must
    // then return to 0x500; without this step, a call that ignored its answer could pass on the
    // status left by an earlier case.
    sub->SetHandleRet(c.status == 0x601 ? 2 : 0);  // first a status other than the expected
    sub->SetHandleRet(c.answer);
    EXPECT_EQ(sub->GetStatus(), c.status) << "answer " << c.answer;
  }
  EXPECT_STREQ(sub->GetFileName(), "m.bin");
  EXPECT_STREQ(sub->GetVirusName(), "Trojan.X");
  EXPECT_STREQ(sub->GetMainName(), "Trojan");
  EXPECT_EQ(sub->GetProperty("jz_file_type"), nullptr);
  sub->Release();
}

TEST_F(ResultObjectsTest, PropertiesHoldExactlyTheBytesGiven) {
  JzResultImpl* result = CreateJzResult("/data/a.exe", true, 0, "V", "M");
  ASSERT_NE(result, nullptr);
  const int file_type = 0x12345678;
  result->SetProperty("jz_file_type", reinterpret_cast<const char*>(&file_type), 4);
  const char* stored = result->GetProperty("jz_file_type");
  ASSERT_NE(stored, nullptr);
  int read = 0;
  // Copied out because the stored bytes are only known as characters and need not be aligned for
  // an int.
  std::memcpy(&read, stored, 4);
  EXPECT_EQ(read, file_type);

  // A module name is stored without a NUL of its own and answered with one.
  const char name[] = "libc.so.6XXXX";
  // "libc.so.6" has 9 characters, so the length cuts off the XXXX. The comparison below passes
  // only if a NUL follows the ninth stored byte.
  result->SetProperty("jz_p_mname", name, 9);
  EXPECT_STREQ(result->GetProperty("jz_p_mname"), "libc.so.6");

  EXPECT_EQ(result->GetProperty("jz_package_levels"), nullptr);
  EXPECT_EQ(result->GetProperty(nullptr), nullptr);
  result->Release();
}

// A zero or negative length, null data and a null name are each dropped silently: SetProperty
// reports nothing, so only reading back or counting pool blocks shows the refusal.
TEST_F(ResultObjectsTest, RefusedPropertiesAreNotStored) {
  JzResultImpl* result = CreateJzResult("/data/a.exe", false, 0, "", "");
  ASSERT_NE(result, nullptr);
  const int value = 7;
  const char* data = reinterpret_cast<const char*>(&value);
  result->SetProperty("zero", data, 0);
  result->SetProperty("negative", data, -4);
  result->SetProperty("null_data", nullptr, 4);
  result->SetProperty(nullptr, data, 4);
  EXPECT_EQ(result->GetProperty("zero"), nullptr);
  EXPECT_EQ(result->GetProperty("negative"), nullptr);
  EXPECT_EQ(result->GetProperty("null_data"), nullptr);
  EXPECT_EQ(Outstanding(), baseline + 1);  // the result's own block only

  // Makes the next pool request fail. The property is then lost without a crash, and the result
  // can still be released.
  FailAt(1);
  result->SetProperty("no_memory", data, 4);
  EXPECT_EQ(result->GetProperty("no_memory"), nullptr);
  result->Release();
}

TEST_F(ResultObjectsTest, GetSubResultAnswersOnlyIndicesInRange) {
  JzResultImpl* result = CreateJzResult("/data/a.zip", true, 0, "V", "M");
  ASSERT_NE(result, nullptr);
  JzSubResultImpl* first = CreateJzSubResult("one", "", "");
  JzSubResultImpl* second = CreateJzSubResult("two", "", "");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The result takes over both sub-results and releases them with itself, so the test never does.
  // The pointers that GetSubResult hands out below are borrowed as well.
  result->SubResults() = {first, second};
  ASSERT_EQ(result->GetSubResultCount(), 2u);

  IJzSubResult* out = nullptr;
  EXPECT_EQ(result->GetSubResult(0, &out), 0);
  EXPECT_EQ(out, first);
  EXPECT_EQ(result->GetSubResult(1, &out), 0);
  EXPECT_EQ(out, second);
  // With two sub-results, 2 is the first index past the end, and -1 shows that the signed index is
  // also checked from below.
  for (int index : {-1, 2, 1000}) {
    IJzSubResult* untouched = reinterpret_cast<IJzSubResult*>(0x1);
    EXPECT_EQ(result->GetSubResult(index, &untouched), 1) << index;
    EXPECT_EQ(untouched, reinterpret_cast<IJzSubResult*>(0x1)) << index;
  }
  EXPECT_EQ(result->GetSubResult(0, nullptr), 1);
  result->Release();
}

TEST_F(ResultObjectsTest, ReleaseReturnsTheResultAndThreeSubResultsToThePool) {
  JzResultImpl* result = CreateJzResult("/data/a.zip", true, 0, "V", "M");
  ASSERT_NE(result, nullptr);
  for (const char* name : {"a", "b", "c"}) {
    JzSubResultImpl* sub = CreateJzSubResult(name, "V", "M");
    ASSERT_NE(sub, nullptr);
    result->SubResults().push_back(sub);
  }
  // One block for the result and one for each of the three sub-results. Releasing the result alone
  // must bring the count back to the baseline.
  EXPECT_EQ(Outstanding(), baseline + 4);
  result->Release();
  EXPECT_EQ(Outstanding(), baseline);
}

TEST_F(ResultObjectsTest, ReleaseDropsTheScanItemReference) {
  bool destroyed = false;
  _nrx_smart_ptr_t<IJZScanItem> item;
  ASSERT_EQ(MakeObject<testing_support::CFakeScanItem>(item, &destroyed), NRX_S_OK);
  JzResultImpl* result = CreateJzResult("/data/a.exe", false, 0, "", "");
  ASSERT_NE(result, nullptr);
  result->SetScanItem(item.Get());
  // Drops the test's own reference. The item survives because SetScanItem took another, which goes
  // when the result is released.
  item.Release();
  EXPECT_FALSE(destroyed);
  result->Release();
  EXPECT_TRUE(destroyed);
}

TEST_F(ResultObjectsTest, ExhaustedPoolMakesTheFactoriesAnswerNull) {
  FailAt(1);
  EXPECT_EQ(CreateJzResult("/data/a.exe", false, 4, "", ""), nullptr);
  // Armed anew for each factory, so that both meet a failing request. The final count shows that
  // neither left a block behind.
  FailAt(1);
  EXPECT_EQ(CreateJzSubResult("m", "", ""), nullptr);
  EXPECT_EQ(Outstanding(), baseline);
}

// A result over a fake item, with member bundles that the test hands to the reader.
class SubResultStatusTest : public testing_support::PoolFixture {
 protected:
  // The base fixture goes first, because the result is drawn from its pool.
  void SetUp() override {
    PoolFixture::SetUp();
    ASSERT_EQ(MakeObject<testing_support::CFakeScanItem>(item_, &item_destroyed_), NRX_S_OK);
    result_ = CreateJzResult("/data/a.zip", true, 0, "V", "M");
    ASSERT_NE(result_, nullptr);
  }
  void TearDown() override {
    // Bundles, result and item are let go before the base fixture's TearDown. The null test is
    // needed because TearDown also runs when an assertion in SetUp stopped it before the result
    // was made.
    bundles_.clear();
    if (result_ != nullptr) result_->Release();
    item_.Release();
    PoolFixture::TearDown();
  }

  // The result owns the new member; the returned pointer is for setting up and checking only. On
  // null the list is left as it was, and the caller has to check.
  JzSubResultImpl* AddMember(const std::string& name) {
    JzSubResultImpl* sub = CreateJzSubResult(name, "", "");
    if (sub != nullptr) result_->SubResults().push_back(sub);
    return sub;
  }
  // A member bundle; a null name leaves "file_name" out, a null answer "substream_handle_ret".
  void AddBundle(const wchar_t* name, const int* answer) {
    // A failed assertion in here leaves only this helper; the calling test goes on without the
    // bundle.
    _nrx_smart_ptr_t<IASBundle> bundle = MakeASBundle();
    ASSERT_TRUE(bundle);
    if (name != nullptr) {
      ASSERT_EQ(bundle->SetWString("file_name", name), NRX_S_OK);
    }
    if (answer != nullptr) {
      ASSERT_EQ(bundle->SetInt32("substream_handle_ret", *answer), NRX_S_OK);
    }
    bundles_.push_back(bundle);
  }
  // The bundles are handed over only for this fixture's item and scanner id 2. Any other arguments
  // leave the output as it was, so a wrong id shows up as members without their answers. The
  // function captures the fixture and must not outlive it.
  SubstreamResultsReader Reader() {
    return
        [this](IJZScanItem* item, int scanner_id, std::vector<_nrx_smart_ptr_t<IASBundle>>& out) {
          ++reads_;
          if (item == item_.Get() && scanner_id == 2) out = bundles_;
        };
  }

  _nrx_smart_ptr_t<IJZScanItem> item_;
  bool item_destroyed_ = false;
  JzResultImpl* result_ = nullptr;
  std::vector<_nrx_smart_ptr_t<IASBundle>> bundles_;
  int reads_ = 0;
};

TEST_F(SubResultStatusTest, MembersTakeTheAnswerOfTheBundleOfTheirName) {
  result_->SetScanItem(item_.Get());
  JzSubResultImpl* first_twin = AddMember("twin.exe");
  JzSubResultImpl* second_twin = AddMember("twin.exe");
  JzSubResultImpl* wide = AddMember("\xE6\x96\x87\xE4\xBB\xB6.txt");  // "文件.txt" in UTF-8
  JzSubResultImpl* defaulted = AddMember("was_handled.dll");
  JzSubResultImpl* unnamed = AddMember("");
  JzSubResultImpl* without_bundle = AddMember("other.dll");
  for (JzSubResultImpl* sub : {first_twin, second_twin, wide, defaulted, unnamed, without_bundle}) {
    ASSERT_NE(sub, nullptr);
  }
  // These two start with statuses other than the fresh 0x500, so that a reset and an untouched
  // status can be told apart: was_handled.dll goes from 0x601 to 0x500 because its bundle has no
  // answer, while other.dll has no bundle and keeps 0x606.
  defaulted->SetHandleRet(0);
  without_bundle->SetHandleRet(-4);

  const int handled = 0, open_failed = -3, failed = 2;
  // One bundle for two members of the same name: the first takes it and gets 0x601, the second
  // stays at 0x500.
  AddBundle(L"twin.exe", &handled);
  // Bundle names are wide and member names are UTF-8, so this pair matches only after a
  // conversion; answer -3 then gives 0x605.
  AddBundle(L"\u6587\u4ef6.txt", &open_failed);
  AddBundle(L"was_handled.dll", nullptr);  // no answer: 1, not handled
  AddBundle(nullptr, &handled);            // no name: matches nothing, not even ""
  // Names no member, so its answer 2 must not appear anywhere: no status below is 0x602.
  AddBundle(L"absent.exe", &failed);

  result_->UpdateSubResultStatus(Reader());

  // The reader is asked once for the whole result, not once for each member.
  EXPECT_EQ(reads_, 1);
  EXPECT_EQ(first_twin->GetStatus(), 0x601);
  EXPECT_EQ(second_twin->GetStatus(), 0x500);
  EXPECT_EQ(wide->GetStatus(), 0x605);
  EXPECT_EQ(defaulted->GetStatus(), 0x500);
  EXPECT_EQ(unnamed->GetStatus(), 0x500);
  EXPECT_EQ(without_bundle->GetStatus(), 0x606);
}

TEST_F(SubResultStatusTest, AResultWithoutItsItemChangesNothing) {
  JzSubResultImpl* member = AddMember("a.exe");
  ASSERT_NE(member, nullptr);
  const int handled = 0;
  AddBundle(L"a.exe", &handled);
  // SetScanItem was not called, so the reader is not even asked, and the matching bundle, which
  // would have given 0x601, has no effect.
  result_->UpdateSubResultStatus(Reader());
  EXPECT_EQ(reads_, 0);
  EXPECT_EQ(member->GetStatus(), 0x500);
}

}  // namespace
