// Checked bag copies: every type arrives whole, and a copy that loses an entry says so.
#include "base/bags/bundle_copy.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/bags/bundle_accessors.h"
#include "base/bags/common_bundle.h"
#include "pool_fixture.h"

namespace {

// The source bag holds one entry of each of five types, so a complete copy into an empty
// destination counts 5 and a smaller count means that something was lost.
class BundleCopyTest : public testing_support::PoolFixture {
 protected:
  void SetUp() override {
    PoolFixture::SetUp();
    source = MakeASBundle();
    destination = MakeASBundle();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    source->SetInt32("int", -7);
    // Needs more than 32 bits, so a copy that narrows the value would show.
    source->SetInt64("int64", 1LL << 40);
    source->SetString("narrow", "text");
    source->SetWString("wide", L"wide text");
    const uint8_t bytes[] = {0, 1, 2, 0, 4};
    source->SetBinary("binary", bytes, sizeof bytes);
  }
  // The bags are members and would outlive this call. They give up their references first because
  // the base tear-down checks that pool blocks have come back.
  void TearDown() override {
    source.Release();
    destination.Release();
    PoolFixture::TearDown();
  }

  int32_t Count(IASBundle* bag) {
    // Starts at -1 so that a failed GetCount cannot pass for an empty bag.
    int32_t count = -1;
    bag->GetCount(&count);
    return count;
  }

  _nrx_smart_ptr_t<IASBundle> source;
  _nrx_smart_ptr_t<IASBundle> destination;
};

// Five source entries and "kept" make 6: the text stored under "int" is replaced by the number,
// type and all, and does not stay as a seventh entry.
TEST_F(BundleCopyTest, EveryTypeArrivesWholeBesideWhatTheDestinationHeld) {
  destination->SetInt32("kept", 3);
  destination->SetWString("int", L"replaced by the source's type");
  ASSERT_TRUE(CopyBundleEntries(source.Get(), destination.Get()));
  EXPECT_EQ(Count(destination.Get()), 6);
  EXPECT_EQ(GetBundleInt32(destination.Get(), "kept", 0), 3);
  EXPECT_EQ(GetBundleInt32(destination.Get(), "int", 0), -7);
  EXPECT_EQ(GetBundleInt64(destination.Get(), "int64", 0), 1LL << 40);
  EXPECT_EQ(GetBundleWString(destination.Get(), "wide", L""), L"wide text");
  char narrow[8] = {};
  // Holds the buffer's capacity going in and the stored size coming out, so it is set again before
  // the binary is read.
  uint32_t length = sizeof narrow;
  ASSERT_EQ(destination->GetString("narrow", narrow, &length), NRX_S_OK);
  EXPECT_STREQ(narrow, "text");
  uint8_t binary[8] = {};
  length = sizeof binary;
  ASSERT_EQ(destination->GetBinary("binary", binary, &length), NRX_S_OK);
  // The data begins with a zero byte and has another inside, so handling it as text would cut it
  // short.
  ASSERT_EQ(length, 5u);
  const uint8_t expected[] = {0, 1, 2, 0, 4};
  EXPECT_EQ(std::memcmp(binary, expected, sizeof expected), 0);
}

TEST_F(BundleCopyTest, NullBagsFailAndABagCopiedOntoItselfIsUnchanged) {
  EXPECT_FALSE(CopyBundleEntries(nullptr, destination.Get()));
  EXPECT_FALSE(CopyBundleEntries(source.Get(), nullptr));
  EXPECT_TRUE(CopyBundleEntries(source.Get(), source.Get()));
  EXPECT_EQ(Count(source.Get()), 5);
  _nrx_smart_ptr_t<IASBundle> empty = MakeASBundle();
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(CopyBundleEntries(empty.Get(), destination.Get()));
  EXPECT_EQ(Count(destination.Get()), 0);
}

// The destination's setters take pool blocks: whichever of them fails, the copy says so.
TEST_F(BundleCopyTest, ACopyThatCannotStoreAnEntryFails) {
  int failed_copies = 0;
  // Each pass makes a later pool allocation fail. Once n exceeds the number the copy needs,
  // nothing fails, the copy succeeds and the loop ends.
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    destination->Clear();
    FailAt(n);
    const bool copied = CopyBundleEntries(source.Get(), destination.Get());
    // Switched off before the counts and the next Clear, so the failure can strike only inside the
    // copy.
    FailAt(0);
    if (copied) {
      EXPECT_EQ(Count(destination.Get()), 5);
      break;
    }
    ++failed_copies;
    EXPECT_LT(Count(destination.Get()), 5);
    ASSERT_LT(n, 100) << "the copy never got past the failure";
  }
  // Without this, a copy that took no pool blocks would succeed at n = 1 and the test would prove
  // nothing.
  EXPECT_GT(failed_copies, 0);
}

}  // namespace
