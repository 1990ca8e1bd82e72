// The interface tables of the scan item and the file content as the engine plug-ins call
// them: a module built apart, in C, calls every slot by position, reserved ones included,
// and its answers must be those of the operation tables, in that order.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cwchar>
#include <string>

#include "base/streams/stream_by_bapi.h"
#include "item_slot_probe.h"
#include "item_test_support.h"
#include "jz_item_keys.h"

namespace {

// Equals a 32-bit -1 after the probe has sign-extended it.
constexpr int64_t kNothing = -1;
// Passing through int32_t gives -2147467263, which is what the probe's widening produces. Without
// the cast the constant would be 2147500033 and could never match.
constexpr int64_t kNotImplemented = static_cast<int32_t>(0x80004001u);

// One slot of a table: its operation and the answer it must give.
struct Slot {
  // Used only in the failure message; the comparison goes by position.
  const char* operation;
  int64_t answer;
};

// The slot probe, loaded as a plug-in is.
class SlotProbe {
 public:
  // RTLD_NOW resolves the module's symbols at load, so a missing one shows here and not in the
  // middle of a probe. RTLD_LOCAL keeps its names out of the lookup of other modules.
  SlotProbe() : handle_(dlopen(JZ_SLOT_PROBE_PATH, RTLD_NOW | RTLD_LOCAL)) {}
  ~SlotProbe() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  // A copy would close the same handle a second time.
  SlotProbe(const SlotProbe&) = delete;
  SlotProbe& operator=(const SlotProbe&) = delete;

  JzProbeItemSlotsFn item() const {
    return reinterpret_cast<JzProbeItemSlotsFn>(dlsym(handle_, JZ_PROBE_ITEM_SLOTS));
  }
  JzProbeContentSlotsFn content() const {
    return reinterpret_cast<JzProbeContentSlotsFn>(dlsym(handle_, JZ_PROBE_CONTENT_SLOTS));
  }

 private:
  void* handle_;
};

// EXPECT lets the loop go on after a mismatch, so one run names every slot that differs. Both
// arrays must hold at least count entries.
void ExpectAnswers(const Slot* slots, const JzSlotAnswer* answers, int count) {
  for (int slot = 0; slot < count; ++slot)
    EXPECT_EQ(answers[slot].answer, slots[slot].answer)
        << "slot " << slot << " (" << slots[slot].operation << ")";
}

// The item's table, first slot to last, with the answers of an item that holds nothing,
// probed while the test holds one reference.
const std::array<Slot, kJzItemSlotCount> kFreshItemSlots = {{
    {"AddRef", 2},
    {"Release", 1},
    {"QueryInterface", 0},
    {"GetName", kNothing},
    {"reserved", kNothing},
    {"reserved", kNothing},
    {"GetBasicInfo", kNothing},
    {"reserved", kNothing},
    {"reserved", kNothing},
    {"GetScanResult", kNothing},
    {"GetScannerResult", kNothing},
    {"GetScannerCount", 0},
    {"reserved", kNothing},
    {"GetUserData", 0},
    {"SetUserData", 0},
    {"reserved (null)", 0},
    {"reserved", kNothing},
    {"reserved (null)", 0},
    {"SetName", 0},
    {"reserved", kNothing},
    {"GetContent", kNothing},
    {"SetContent", 0},
    {"GetFlags", 0},
    {"SetFlags", 0},
    {"SetExtraInfo", 0},
    {"reserved", kNothing},
    {"SetBasicInfo", 0},
    {"reserved", kNothing},
    {"SetScanResult", 0},
    {"AddScannerResult", kNothing},
    {"SetSubstreamHandleResult", 0},
}};

int64_t Address(const void* pointer) { return reinterpret_cast<intptr_t>(pointer); }

class ItemSlotTableTest : public testing_support::ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so the failure has to be
    // checked here before going on.
    if (HasFatalFailure()) return;
    ASSERT_NE(probe_.item(), nullptr) << dlerror();
    ASSERT_NE(probe_.content(), nullptr) << dlerror();
    // The five bags carry different keys, so a bag that lands in the wrong setter can be told by
    // its content.
    extra_ = Bag({{"extra_only", 1}});
    basic_ = Bag({{item_keys::kFileType, 4}});
    result_ = Bag({{item_keys::kRiskOrder, 6}});
    engine_ = Bag({{item_keys::kScannerId, 2}});
    handle_ = Bag({{item_keys::kSubstreamHandleRet, 1283}}, {{item_keys::kFileName, L"m.exe"}});
  }
  void TearDown() override {
    // The members would otherwise live until the fixture is destroyed, which is after the base
    // TearDown.
    extra_ = basic_ = result_ = engine_ = handle_ = nullptr;
    ItemTest::TearDown();
  }

  // Arguments that leave a mark of each setter on the item.
  JzItemProbeArgs ItemArgs(IJzFileContent* content) {
    // Points into the fixture's name buffer, user data and bags, so the arguments are good only
    // while the fixture lives. The content is the caller's to keep.
    JzItemProbeArgs args{};
    args.iid = &IID_IJZScanItem;
    args.name_buffer = name_buffer_;
    args.name_capacity = 80;
    args.engine_id = 2;
    args.user_data = &user_data_;
    args.name = L"diskfile";
    // Counts the characters of "diskfile" without the closing null.
    args.name_length = 8;
    args.content = content;
    args.flags = 0x5A;
    args.extra_info = extra_.Get();
    args.basic_info = basic_.Get();
    args.scan_result = result_.Get();
    args.engine_result = engine_.Get();
    args.handle_result = handle_.Get();
    return args;
  }

  SlotProbe probe_;
  wchar_t name_buffer_[80] = {};
  int user_data_ = 0;
  // The bags the probe hands to the five bag setters.
  _nrx_smart_ptr_t<IASBundle> extra_, basic_, result_, engine_, handle_;
};

TEST_F(ItemSlotTableTest, EverySlotOfAFreshItemAnswersAsTheTableSays) {
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  _nrx_smart_ptr_t<IJzFileContent> content = NewContent();
  JzItemProbeArgs args = ItemArgs(content.Get());
  // Left without values here, as the probe clears the array before its first call.
  JzSlotAnswer answers[kJzItemSlotCount];
  probe_.item()(item.Get(), &args, answers);

  ExpectAnswers(kFreshItemSlots.data(), answers, kJzItemSlotCount);
  // Asking an item for its own interface gives the same address. The probe has already released
  // that reference, so none is released here.
  EXPECT_EQ(answers[2].out, static_cast<void*>(item.Get()));
  // GetName fails on an item without a name and leaves the capacity as it was passed in.
  EXPECT_EQ(args.name_capacity, 80u);
  // The four getters that answer -1 store no pointer, so there is nothing to release either.
  for (int slot : {6, 9, 10, 20}) EXPECT_EQ(answers[slot].out, nullptr) << slot;

  // Each setter left its own mark.
  EXPECT_EQ(item->GetUserData(), &user_data_);
  EXPECT_EQ(item->GetFlags(), 0x5Au);
  wchar_t name[16];
  uint32_t capacity = 16;
  ASSERT_EQ(item->GetName(name, &capacity), NRX_S_OK);
  EXPECT_STREQ(name, L"diskfile");
  IJzFileContent* held = nullptr;
  ASSERT_EQ(item->GetContent(&held), NRX_S_OK);
  EXPECT_EQ(held, content.Get());
  // GetContent hands out a reference of its own; without this Release the content would outlive
  // the test.
  held->Release();
  IASBundle* bag = nullptr;
  ASSERT_EQ(item->GetBasicInfo(&bag), NRX_S_OK);
  EXPECT_EQ(Count(bag), 1);  // the basic bag's key, not the extra one's
  EXPECT_EQ(GetBundleInt32(bag, item_keys::kFileType, 0), 4);
  bag->Release();
  ASSERT_EQ(item->GetScanResult(&bag), NRX_S_OK);
  EXPECT_EQ(GetBundleInt32(bag, item_keys::kRiskOrder, 0), 6);
  bag->Release();
  // Only the test's reference is left, so the 31 calls took and gave back equally many on the
  // item.
  EXPECT_EQ(References(item.Get()), 1u);
}

TEST_F(ItemSlotTableTest, EverySlotOfAFilledItemAnswersWhatItHolds) {
  KeepContainerMembers(true);
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  _nrx_smart_ptr_t<IJzFileContent> content = NewContent();
  CJzScanItem* impl = Impl(item.Get());
  impl->SetScannerList({1, 2});
  // A different address from user_data_, so slot 13 shows the value from before slot 14 replaces
  // it.
  int before = 0;
  item->SetUserData(&before);
  item->SetFlags(0x11);
  item->SetName(L"sample", 6);
  item->SetContent(content.Get());
  auto basic = Bag({{item_keys::kFileClassSdk, 1}});
  item->SetBasicInfo(basic.Get());
  auto verdict = Bag({{item_keys::kRiskClass, 2}});
  item->SetScanResult(verdict.Get());
  auto member = Bag({{item_keys::kIsSubstreamVirus, 1}}, {{item_keys::kFileName, L"m.exe"}});
  item->AddScannerResult(2, member.Get());
  // These bags are fetched before the probe for two uses: their addresses are compared with what
  // the probe got, and their contents are read again after its setters ran.
  _nrx_smart_ptr_t<IASBundle> member_bag;
  item->GetScannerResult(2, member_bag.ReleaseAndGetAddressOf());
  _nrx_smart_ptr_t<IASBundle> basic_bag, verdict_bag;
  item->GetBasicInfo(basic_bag.ReleaseAndGetAddressOf());
  item->GetScanResult(verdict_bag.ReleaseAndGetAddressOf());

  JzItemProbeArgs args = ItemArgs(content.Get());
  JzSlotAnswer answers[kJzItemSlotCount];
  probe_.item()(item.Get(), &args, answers);

  // What differs from a fresh item is what the item holds.
  std::array<Slot, kJzItemSlotCount> slots = kFreshItemSlots;
  // GetName runs in slot 3 and SetName in slot 18, so the buffer gets "sample" and not "diskfile".
  slots[3].answer = 0;                  // GetName
  slots[6].answer = 0;                  // GetBasicInfo
  slots[9].answer = 0;                  // GetScanResult
  slots[10].answer = 0;                 // GetScannerResult
  // Two engines are in the scanner list, although only engine 2 has reported.
  slots[11].answer = 2;                 // GetScannerCount
  slots[13].answer = Address(&before);  // GetUserData
  slots[20].answer = 0;                 // GetContent
  slots[22].answer = 0x11;              // GetFlags
  ExpectAnswers(slots.data(), answers, kJzItemSlotCount);
  EXPECT_STREQ(name_buffer_, L"sample");
  // 80 went in as the capacity and 6 came back, the length of "sample" without the closing null.
  EXPECT_EQ(args.name_capacity, 6u);
  EXPECT_EQ(answers[6].out, static_cast<void*>(basic_bag.Get()));
  EXPECT_EQ(answers[9].out, static_cast<void*>(verdict_bag.Get()));
  EXPECT_EQ(answers[10].out, static_cast<void*>(member_bag.Get()));
  EXPECT_EQ(answers[20].out, static_cast<void*>(content.Get()));
  // These references came through out pointers, and the probe releases only the one from
  // QueryInterface. The casts must match the interface each slot hands out.
  for (int slot : {6, 9, 10}) static_cast<IASBundle*>(answers[slot].out)->Release();
  static_cast<IJzFileContent*>(answers[20].out)->Release();

  // The basic information gathered keys; the scan result was replaced; the engine's
  // latest report is the probe's; the member got the probe's handling answer.
  EXPECT_EQ(Count(basic_bag.Get()), 2);
  // The bag was fetched before the probe and still shows the new content, so SetScanResult refills
  // the item's own bag. One key is left: the earlier risk class is gone, whereas the basic
  // information above kept its earlier key and gained one.
  EXPECT_EQ(Count(verdict_bag.Get()), 1);
  EXPECT_EQ(GetBundleInt32(verdict_bag.Get(), item_keys::kRiskOrder, 0), 6);
  _nrx_smart_ptr_t<IASBundle> latest;
  // Fetched anew, because member_bag is the report from before the probe added its own.
  item->GetScannerResult(2, latest.ReleaseAndGetAddressOf());
  EXPECT_EQ(GetBundleInt32(latest.Get(), item_keys::kScannerId, 0), 2);
  // The probe's handling bag names m.exe, the same file name as the member reported earlier, and
  // that is how 1283 finds its way to this bag.
  EXPECT_EQ(GetBundleInt32(member_bag.Get(), item_keys::kSubstreamHandleRet, 0), 1283);
  EXPECT_EQ(References(item.Get()), 1u);
  // One reference is the test's and one the item's. Slot 21 set the same content again, which must
  // not leave a second reference behind.
  EXPECT_EQ(References(content.Get()), 2u);
}

TEST_F(ItemSlotTableTest, EverySlotOfAContentAnswersAsTheTableSays) {
  testing_support::TempSdkRoot root;
  root.Write("sample.bin", "sample");
  const std::string file = root.path() + "sample.bin";
  std::shared_ptr<ITStream> stream =
      CStreamByBapi::Create(std::wstring(file.begin(), file.end()).c_str(), false);
  ASSERT_TRUE(stream);
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  _nrx_smart_ptr_t<IJzFileContent> content = NewContent();
  // Buffer and stream are both set before the probe, so that GetBuffer and GetStream each have
  // something to answer; the five bytes give the 5 expected from GetBufferSize.
  Impl(content.Get())->SetBuffer(bytes, sizeof(bytes));
  Impl(content.Get())->SetStream(stream.get());
  const uint8_t* buffer = nullptr;
  // The expected address is asked from the content itself, so the check does not depend on whether
  // SetBuffer keeps the caller's bytes or a copy.
  content->GetBuffer(&buffer);

  const JzContentProbeArgs args{&IID_IJzFileContent, L"\\\\?\\C:\\a", 0};
  JzSlotAnswer answers[kJzContentSlotCount];
  probe_.content()(content.Get(), &args, answers);

  const Slot slots[kJzContentSlotCount] = {
      {"AddRef", 2},         {"Release", 1},
      {"QueryInterface", 0}, {"SetPath", 0},
      {"GetKind", 1},        {"GetStream", 0},
      {"ResetStream", 0},    {"GetBuffer", 0},
      {"GetBufferSize", 5},  {"reserved", kNotImplemented},
      {"GetPath", 0},        {"reserved (null)", 0},
  };
  ExpectAnswers(slots, answers, kJzContentSlotCount);
  EXPECT_EQ(answers[2].out, static_cast<void*>(content.Get()));
  EXPECT_EQ(answers[5].out, static_cast<void*>(stream.get()));
  // Gives back the reference taken by GetStream; the count of 1 checked at the end depends on it.
  static_cast<ITStream*>(answers[5].out)->Release();
  EXPECT_EQ(answers[7].out, static_cast<const void*>(buffer));
  ASSERT_NE(answers[10].out, nullptr);
  EXPECT_STREQ(static_cast<const wchar_t*>(answers[10].out), L"C:\\a");

  // The path was set and the stream dropped.
  EXPECT_EQ(content->GetKind(), JZ_CONTENT_PATH);
  ITStream* held = nullptr;
  // The probe got the stream in slot 5 and reset it in slot 6, so the same getter that answered 0
  // there answers -1 now.
  EXPECT_EQ(content->GetStream(&held), -1);
  // Only the reference behind the shared pointer is left, so the content gave up its own when the
  // stream was reset.
  EXPECT_EQ(References(stream.get()), 1u);
  EXPECT_EQ(References(content.Get()), 1u);
}

}  // namespace
