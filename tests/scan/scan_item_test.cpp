// The scan item: creation from the pool, its name, the copy rules of its bags, the reports
// of whole items and of container members, member handling answers and the engine walk.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "item_test_support.h"
#include "jz_item_keys.h"

namespace {

using testing_support::ItemTest;

// The item answers -1 when a getter has nothing to hand out, and AddScannerResult answers it even
// after storing a report, so these cases check what was kept and not just the returned code.
constexpr HRESULT kNothing = -1;

// The fallback text differs from an empty string, so a missing entry and an empty one stay apart
// in a comparison.
std::wstring Text(IASBundle* bag, const char* key) { return GetBundleWString(bag, key, L"<none>"); }

std::wstring Name(IJZScanItem* item) {
  wchar_t buffer[80] = {};
  uint32_t capacity = 80;
  return item->GetName(buffer, &capacity) == NRX_S_OK ? buffer : L"<none>";
}

// The getter's code is dropped here: the bag starts out null and a getter with nothing to give
// leaves it so, which makes an empty pointer the sign for "nothing held". The reference the getter
// adds belongs to the returned pointer.
_nrx_smart_ptr_t<IASBundle> BasicInfo(IJZScanItem* item) {
  _nrx_smart_ptr_t<IASBundle> bag;
  item->GetBasicInfo(bag.ReleaseAndGetAddressOf());
  return bag;
}

_nrx_smart_ptr_t<IASBundle> ScanResult(IJZScanItem* item) {
  _nrx_smart_ptr_t<IASBundle> bag;
  item->GetScanResult(bag.ReleaseAndGetAddressOf());
  return bag;
}

// An empty pointer covers two cases that this helper does not tell apart: an engine outside the
// list, and a listed engine that has not reported yet.
_nrx_smart_ptr_t<IASBundle> EngineResult(IJZScanItem* item, int32_t engine) {
  _nrx_smart_ptr_t<IASBundle> bag;
  item->GetScannerResult(engine, bag.ReleaseAndGetAddressOf());
  return bag;
}

// The member names of engine `engine`, in the order the item gives them.
std::vector<std::wstring> Members(CJzScanItem* item, int32_t engine) {
  // GetSubstreamResults appends to the vector it is given, so the names are right only because a
  // fresh one is used per call.
  std::vector<_nrx_smart_ptr_t<IASBundle>> bags;
  item->GetSubstreamResults(engine, bags);
  std::vector<std::wstring> names;
  for (const auto& bag : bags) names.push_back(Text(bag.Get(), item_keys::kFileName));
  return names;
}

using ScanItemTest = ItemTest;

// Fixes the starting state that other cases build on: getters answer kNothing without touching
// their outputs, and ids, marks and links read as zero or null.
TEST_F(ScanItemTest, ANewItemHoldsNothingAndNamesNoEngine) {
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  ASSERT_TRUE(item);
  CJzScanItem* impl = Impl(item.Get());
  wchar_t buffer[80] = L"untouched";
  uint32_t capacity = 80;
  EXPECT_EQ(item->GetName(buffer, &capacity), kNothing);
  EXPECT_EQ(capacity, 80u);
  // A non-null marker that is compared but never dereferenced. With a null start, a getter that
  // wrote null on failure would go unnoticed. Raw pointers are used because a smart pointer would
  // call Release on the marker.
  IASBundle* untouched = reinterpret_cast<IASBundle*>(&capacity);
  IASBundle* out = untouched;
  EXPECT_EQ(item->GetBasicInfo(&out), kNothing);
  EXPECT_EQ(item->GetScanResult(&out), kNothing);
  EXPECT_EQ(item->GetScannerResult(2, &out), kNothing);
  EXPECT_EQ(out, untouched);
  IJzFileContent* content = nullptr;
  EXPECT_EQ(item->GetContent(&content), kNothing);
  EXPECT_EQ(item->GetScannerCount(), 0u);
  // Id 0 stands for "no current engine". The same value comes back once the walk has passed the
  // end of a list.
  EXPECT_EQ(impl->CurrentScannerId(), 0);
  EXPECT_FALSE(impl->HasMoreScanners());
  EXPECT_EQ(impl->GetScanSyncMark(), 0);
  EXPECT_EQ(impl->GetHandleSyncMark(), 0);
  EXPECT_EQ(impl->GetHandleRet(), 0);
  EXPECT_EQ(impl->GetScanCallBack(), nullptr);
  EXPECT_EQ(impl->GetHandleCallBack(), nullptr);
  EXPECT_EQ(impl->GetHandleResult(), nullptr);
  std::vector<_nrx_smart_ptr_t<IASBundle>> members;
  impl->GetSubstreamResults(2, members);
  EXPECT_TRUE(members.empty());
}

TEST_F(ScanItemTest, ItemsAndContentsLiveInOnePoolBlockEach) {
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  // One item costs one block. The second item and the content below raise the count to baseline +
  // 3, so a further allocation during creation would show up here.
  EXPECT_EQ(Outstanding(), baseline + 1);
  _nrx_smart_ptr_t<ISmartUnknown> unknown;
  ASSERT_EQ(CJzScanItem::CreateInstance(unknown.ReleaseAndGetAddressOf()), NRX_S_OK);
  // The temporary reaches the item interface by query and drops its reference at the end of the
  // statement, so the release below is still the last one.
  EXPECT_TRUE(_nrx_smart_ptr_t<IJZScanItem>(unknown));
  _nrx_smart_ptr_t<IJzFileContent> content = NewContent();
  EXPECT_EQ(Outstanding(), baseline + 3);
  // Creation hands over exactly one reference, owned by the smart pointer. With more than one,
  // setting the pointers to null would not return the blocks to the pool.
  EXPECT_EQ(References(item.Get()), 1u);
  EXPECT_EQ(References(content.Get()), 1u);
  item = nullptr;
  unknown = nullptr;
  content = nullptr;
  EXPECT_EQ(Outstanding(), baseline);
}

TEST_F(ScanItemTest, CreatorsRefuseANullOutAndAnExhaustedPool) {
  // The casts pick the overload; a bare nullptr would fit both the item and the root version and
  // not compile.
  EXPECT_EQ(CJzScanItem::CreateInstance(static_cast<IJZScanItem**>(nullptr)), NRX_E_INVALIDARG);
  EXPECT_EQ(CJzScanItem::CreateInstance(static_cast<ISmartUnknown**>(nullptr)), NRX_E_INVALIDARG);
  EXPECT_EQ(CJzFileContent::CreateInstance(nullptr), NRX_E_INVALIDARG);

  // The fixture's own address serves as a recognisable non-null value: after a failed creation the
  // caller's pointer must still hold it, so a creator may not write its output before it has
  // succeeded.
  IJZScanItem* item = reinterpret_cast<IJZScanItem*>(this);
  FailAt(1);
  EXPECT_EQ(CJzScanItem::CreateInstance(&item), NRX_E_OUTOFMEMORY);
  EXPECT_EQ(item, reinterpret_cast<IJZScanItem*>(this));
  // The failure is armed again before each creation, so each creator meets the exhausted pool at
  // its own first allocation.
  FailAt(1);
  ISmartUnknown* unknown = nullptr;
  EXPECT_EQ(CJzFileContent::CreateInstance(&unknown), NRX_E_OUTOFMEMORY);
  EXPECT_EQ(unknown, nullptr);
  // The object model's typed maker reports every failed creation as a missing interface.
  FailAt(1);
  _nrx_smart_ptr_t<IJzFileContent> content;
  EXPECT_EQ(MakeObject<CJzFileContent>(content), NRX_E_NOINTERFACE);
  EXPECT_FALSE(content);
}

TEST_F(ScanItemTest, QueryInterfaceAnswersTheItemAndRootIdsOnly) {
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  void* out = nullptr;
  EXPECT_EQ(item->QueryInterface(IID_IJzFileContent, &out), NRX_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(item->QueryInterface(IID_ISmartUnknown, &out), NRX_S_OK);
  // The root interface has the same address as the item interface, so the two pointers can be
  // compared directly to tell whether they mean the same object.
  EXPECT_EQ(out, static_cast<void*>(item.Get()));
  // The query added a reference that the plain void pointer cannot drop. Releasing it here leaves
  // the one held by `item`; without this the block would stay out of the pool.
  EXPECT_EQ(item->Release(), 1u);
}

TEST_F(ScanItemTest, GetNameAnswersTheRequiredCapacityOrTheCopiedLength) {
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  ASSERT_EQ(item->SetName(L"diskfile", 8), NRX_S_OK);
  // The capacity is both input and output. For the 8 characters of "diskfile", a refusal sets it
  // to 9, the size needed with the NUL, and a success sets it to 8, the length without it. A
  // caller can therefore retry with the number it got back. A refusal leaves the buffer as it was.
  struct Case {
    uint32_t capacity;
    HRESULT code;
    uint32_t capacity_after;
    const wchar_t* buffer_after;
  } cases[] = {
      {0, NRX_E_OUTOFMEMORY, 9, L"untouched"},
      {8, NRX_E_OUTOFMEMORY, 9, L"untouched"},  // no room for the NUL
      {9, NRX_S_OK, 8, L"diskfile"},
      {80, NRX_S_OK, 8, L"diskfile"},
  };
  for (const Case& c : cases) {
    wchar_t buffer[80] = L"untouched";
    uint32_t capacity = c.capacity;
    EXPECT_EQ(item->GetName(buffer, &capacity), c.code) << c.capacity;
    EXPECT_EQ(capacity, c.capacity_after) << c.capacity;
    EXPECT_STREQ(buffer, c.buffer_after) << c.capacity;
  }
  uint32_t capacity = 80;
  wchar_t buffer[80];
  EXPECT_EQ(item->GetName(nullptr, &capacity), NRX_E_INVALIDARG);
  EXPECT_EQ(item->GetName(buffer, nullptr), NRX_E_INVALIDARG);
}

// Valid lengths run from 1 to 64. The copy ends at the given length or at the NUL, whichever comes
// first: "0123456789" with 3 gives "012", and "ab" with 10 gives "ab".
TEST_F(ScanItemTest, SetNameTakesOneToSixtyFourCharactersAndReadsNoFurther) {
  const std::wstring longest(64, L'n');
  const std::wstring too_long(65, L'n');
  struct Case {
    const wchar_t* text;
    uint32_t length;
    HRESULT code;
    std::wstring stored;  // what GetName answers afterwards
  } cases[] = {
      {longest.c_str(), 64, NRX_S_OK, longest},
      {too_long.c_str(), 65, NRX_E_INVALIDARG, L"before"},
      {L"diskfile", 0, NRX_E_INVALIDARG, L"before"},
      {nullptr, 8, NRX_E_INVALIDARG, L"before"},
      {L"0123456789", 3, NRX_S_OK, L"012"},  // the length given bounds the copy
      {L"ab", 10, NRX_S_OK, L"ab"},          // ... and so does the NUL
  };
  for (const Case& c : cases) {
    _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
    // Each case starts from a known name, so a refused call can be seen to keep the earlier name
    // instead of clearing or cutting it.
    ASSERT_EQ(item->SetName(L"before", 6), NRX_S_OK);
    EXPECT_EQ(item->SetName(c.text, c.length), c.code) << c.length;
    EXPECT_EQ(Name(item.Get()), c.stored) << c.length;
  }
  // A text without a NUL inside the length: nothing behind it is read.
  std::unique_ptr<wchar_t[]> unterminated(new wchar_t[3]{L'x', L'y', L'z'});
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  // The array has exactly three elements, so looking for a NUL at index 3 would already read
  // outside it. The length must be tested before the character.
  EXPECT_EQ(item->SetName(unterminated.get(), 3), NRX_S_OK);
  EXPECT_EQ(Name(item.Get()), L"xyz");
}

// Basic information is merged key by key over several calls, while a new scan result discards the
// entries of the one before.
TEST_F(ScanItemTest, BasicAndExtraInformationGatherKeysWhileTheScanResultIsReplaced) {
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  EXPECT_EQ(item->SetBasicInfo(nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(item->SetExtraInfo(nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(item->SetScanResult(nullptr), NRX_E_INVALIDARG);
  EXPECT_FALSE(BasicInfo(item.Get()));  // a refused source makes no bag

  // The two bags share the file type and differ in the rest. Merged they give three entries: file
  // type 9 from the later call, class 1 from the first and the path from the second.
  auto first = Bag({{item_keys::kFileType, 7}, {item_keys::kFileClassSdk, 1}});
  auto second = Bag({{item_keys::kFileType, 9}}, {{item_keys::kFilePath, L"/a"}});
  ASSERT_EQ(item->SetBasicInfo(first.Get()), NRX_S_OK);
  ASSERT_EQ(item->SetBasicInfo(second.Get()), NRX_S_OK);
  _nrx_smart_ptr_t<IASBundle> basic = BasicInfo(item.Get());
  ASSERT_TRUE(basic);
  EXPECT_NE(basic.Get(), second.Get());  // a copy, not the caller's bag
  EXPECT_EQ(Count(basic.Get()), 3);
  EXPECT_EQ(GetBundleInt32(basic.Get(), item_keys::kFileType, 0), 9);
  EXPECT_EQ(GetBundleInt32(basic.Get(), item_keys::kFileClassSdk, 0), 1);
  EXPECT_EQ(Text(basic.Get(), item_keys::kFilePath), L"/a");
  // Changing the source after the call must not show in the item, which would happen if the item
  // kept the caller's bag.
  second->SetInt32(item_keys::kFileType, 11);
  EXPECT_EQ(GetBundleInt32(basic.Get(), item_keys::kFileType, 0), 9);
  EXPECT_EQ(BasicInfo(item.Get()).Get(), basic.Get());  // the same bag every time
  EXPECT_EQ(item->SetExtraInfo(first.Get()), NRX_S_OK);
  EXPECT_EQ(item->SetExtraInfo(second.Get()), NRX_S_OK);

  auto verdict = Bag({{item_keys::kRiskOrder, 3}}, {{item_keys::kVirusName, L"Trojan.A"}});
  // This bag lacks the risk order and virus name of the verdict before it. A count of 1 afterwards
  // proves that neither is left over from the earlier result.
  auto clean = Bag({{item_keys::kScannerId, 2}});
  ASSERT_EQ(item->SetScanResult(verdict.Get()), NRX_S_OK);
  ASSERT_EQ(item->SetScanResult(clean.Get()), NRX_S_OK);
  _nrx_smart_ptr_t<IASBundle> result = ScanResult(item.Get());
  ASSERT_TRUE(result);
  EXPECT_EQ(Count(result.Get()), 1);
  EXPECT_EQ(GetBundleInt32(result.Get(), item_keys::kScannerId, 0), 2);
}

TEST_F(ScanItemTest, HandingTheScanResultBackKeepsIt) {
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  auto verdict = Bag({{item_keys::kRiskOrder, 3}, {item_keys::kScannerId, 2}});
  ASSERT_EQ(item->SetScanResult(verdict.Get()), NRX_S_OK);
  _nrx_smart_ptr_t<IASBundle> own = ScanResult(item.Get());
  // The source here is the bag the item itself gave out. Emptying the target before reading the
  // source would lose both entries, so the replacement has to cope with being handed its own
  // result.
  ASSERT_EQ(item->SetScanResult(own.Get()), NRX_S_OK);
  EXPECT_EQ(Count(own.Get()), 2);
  EXPECT_EQ(GetBundleInt32(own.Get(), item_keys::kRiskOrder, 0), 3);
}

TEST_F(ScanItemTest, AnEngineReportIsKeptAsACopyForListedEnginesOnly) {
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  // The engine list has to be set before reports arrive, because a report for an id outside it is
  // dropped, as engine 3 shows below.
  Impl(item.Get())->SetScannerList({1, 2});
  EXPECT_EQ(item->GetScannerCount(), 2u);
  auto first = Bag({{item_keys::kRiskOrder, 1}, {item_keys::kScannerId, 2}});
  auto second = Bag({{item_keys::kRiskOrder, 0}});
  EXPECT_EQ(item->AddScannerResult(2, nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(item->AddScannerResult(3, first.Get()), kNothing);
  EXPECT_FALSE(EngineResult(item.Get(), 3));
  // The code is the same as for the dropped report of engine 3, so the two outcomes can be told
  // apart only by asking for the engine's result.
  EXPECT_EQ(item->AddScannerResult(2, first.Get()), kNothing);
  _nrx_smart_ptr_t<IASBundle> kept = EngineResult(item.Get(), 2);
  ASSERT_TRUE(kept);
  EXPECT_NE(kept.Get(), first.Get());
  EXPECT_EQ(Count(kept.Get()), 2);
  EXPECT_EQ(GetBundleInt32(kept.Get(), item_keys::kRiskOrder, 0), 1);
  EXPECT_FALSE(EngineResult(item.Get(), 1));

  // The second report gets a bag of its own and does not overwrite the first. A holder of the
  // earlier bag still sees its two entries, while the item now answers with the new one-entry bag.
  EXPECT_EQ(item->AddScannerResult(2, second.Get()), kNothing);
  _nrx_smart_ptr_t<IASBundle> latest = EngineResult(item.Get(), 2);
  ASSERT_TRUE(latest);
  EXPECT_NE(latest.Get(), kept.Get());  // a fresh bag: the earlier report is left alone
  EXPECT_EQ(Count(latest.Get()), 1);
  EXPECT_EQ(Count(kept.Get()), 2);
  EXPECT_EQ(References(kept.Get()), 1u);  // the item let go of it

  // Basic information, scan result and content are all unset at this point, so an invalid argument
  // instead of kNothing shows that the null test comes before the test for held data.
  EXPECT_EQ(item->GetScannerResult(2, nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(item->GetBasicInfo(nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(item->GetScanResult(nullptr), NRX_E_INVALIDARG);
  EXPECT_EQ(item->GetContent(nullptr), NRX_E_INVALIDARG);
}

// A member is recorded when three conditions meet: the setting keeps members, the engine is number
// 2, and the member mark is not zero. A mark of 5 counts just like 1. The first two rows meet all
// three and each later row breaks one.
TEST_F(ScanItemTest, OnlyLocalEngineMemberReportsAreRecordedWhileMembersAreKept) {
  struct Case {
    bool keep_members;
    int32_t engine;
    int32_t is_member;
    bool recorded;
  } cases[] = {
      {true, 2, 1, true},  {true, 2, 5, true},   {true, 2, 0, false},
      {true, 1, 1, false}, {false, 2, 1, false},
  };
  for (const Case& c : cases) {
    // The settings live in one shared instance and outlast a single case, so they are loaded anew
    // for each row.
    KeepContainerMembers(c.keep_members);
    _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
    Impl(item.Get())->SetScannerList({1, 2});
    auto report = Bag({{item_keys::kIsSubstreamVirus, c.is_member}, {item_keys::kRiskOrder, 4}},
                      {{item_keys::kFileName, L"a/b.exe"}});
    EXPECT_EQ(item->AddScannerResult(c.engine, report.Get()), kNothing);
    std::vector<_nrx_smart_ptr_t<IASBundle>> members;
    Impl(item.Get())->GetSubstreamResults(c.engine, members);
    const std::string where = "keep " + std::to_string(c.keep_members) + " engine " +
                              std::to_string(c.engine) + " member " + std::to_string(c.is_member);
    ASSERT_EQ(members.size(), c.recorded ? 1u : 0u) << where;
    _nrx_smart_ptr_t<IASBundle> result = EngineResult(item.Get(), c.engine);
    ASSERT_TRUE(result) << where;  // always the engine's latest result
    if (c.recorded) {
      // The member list and the engine's latest result share one bag, so a value written through
      // one is visible through the other.
      EXPECT_EQ(members[0].Get(), result.Get()) << where;
    }
  }
}

TEST_F(ScanItemTest, MembersAreKeptFirstReportPerNameInNameOrder) {
  KeepContainerMembers(true);
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  CJzScanItem* impl = Impl(item.Get());
  impl->SetScannerList({1, 2});
  // The names are reported as c, a, b and must come back as a, b, c, so the order of arrival does
  // not show in the result.
  for (const wchar_t* name : {L"c.exe", L"a.exe", L"b.exe"}) {
    auto report = Bag({{item_keys::kIsSubstreamVirus, 1}}, {{item_keys::kFileName, name}});
    item->AddScannerResult(2, report.Get());
  }
  // A second report for "a.exe" is ignored by the member list but still becomes the engine's
  // latest result. The risk order of 9 is therefore found in that result, while the member has no
  // such entry and reads as the default 0.
  auto again = Bag({{item_keys::kIsSubstreamVirus, 1}, {item_keys::kRiskOrder, 9}},
                   {{item_keys::kFileName, L"a.exe"}});
  item->AddScannerResult(2, again.Get());
  EXPECT_EQ(Members(impl, 2), (std::vector<std::wstring>{L"a.exe", L"b.exe", L"c.exe"}));
  std::vector<_nrx_smart_ptr_t<IASBundle>> members;
  impl->GetSubstreamResults(2, members);
  EXPECT_EQ(GetBundleInt32(members[0].Get(), item_keys::kRiskOrder, 0), 0);  // the first report
  EXPECT_EQ(GetBundleInt32(EngineResult(item.Get(), 2).Get(), item_keys::kRiskOrder, 0), 9);

  // Results are appended; an engine outside the list adds nothing.
  impl->GetSubstreamResults(2, members);
  EXPECT_EQ(members.size(), 6u);
  impl->GetSubstreamResults(7, members);
  EXPECT_EQ(members.size(), 6u);
}

TEST_F(ScanItemTest, AMemberWhoseNameCannotBeReadIsNotRecorded) {
  KeepContainerMembers(true);
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  Impl(item.Get())->SetScannerList({2});
  auto nameless = Bag({{item_keys::kIsSubstreamVirus, 1}});
  EXPECT_EQ(item->AddScannerResult(2, nameless.Get()), kNothing);
  EXPECT_TRUE(Members(Impl(item.Get()), 2).empty());

  // Whichever pool allocation of the report fails (the copy may then lack entries), the
  // member is recorded under its own name or not at all.
  auto named = Bag({{item_keys::kIsSubstreamVirus, 1}}, {{item_keys::kFileName, L"a.exe"}});
  for (long failing = 1; failing <= 16; ++failing) {
    // The item and its engine list are set up before the failure is armed, so the counted
    // allocations begin with the report itself.
    _nrx_smart_ptr_t<IJZScanItem> reported = NewItem();
    Impl(reported.Get())->SetScannerList({2});
    FailAt(failing);
    EXPECT_EQ(reported->AddScannerResult(2, named.Get()), kNothing) << failing;
    // Turned off before the handling answer is written, otherwise a failure still pending could
    // hit that write instead of the report.
    FailAt(0);
    // Only a member kept under "a.exe" receives the answer for "a.exe".
    Impl(reported.Get())->SetSubstreamHandleRet(2, L"a.exe", 7);
    std::vector<_nrx_smart_ptr_t<IASBundle>> members;
    Impl(reported.Get())->GetSubstreamResults(2, members);
    EXPECT_LE(members.size(), 1u) << failing;
    for (const auto& member : members) {
      // The default 0 differs from the answer 7, so a member stored under an empty or wrong name
      // is caught: the answer for "a.exe" would have passed it by.
      EXPECT_EQ(GetBundleInt32(member.Get(), item_keys::kSubstreamHandleRet, 0), 7) << failing;
    }
  }
}

TEST_F(ScanItemTest, MemberHandlingAnswersReachTheLocalEnginesMemberByName) {
  KeepContainerMembers(true);
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  CJzScanItem* impl = Impl(item.Get());
  impl->SetScannerList({1, 2});
  for (const wchar_t* name : {L"a.exe", L"b.exe"}) {
    auto report = Bag({{item_keys::kIsSubstreamVirus, 1}}, {{item_keys::kFileName, name}});
    item->AddScannerResult(2, report.Get());
  }
  // Returns the answer stored for a member. -100 means the member exists but has no answer yet,
  // and -200 means no member has that name.
  auto handle_ret = [&](const wchar_t* name) {
    std::vector<_nrx_smart_ptr_t<IASBundle>> members;
    impl->GetSubstreamResults(2, members);
    for (const auto& member : members) {
      if (Text(member.Get(), item_keys::kFileName) == name)
        return GetBundleInt32(member.Get(), item_keys::kSubstreamHandleRet, -100);
    }
    return -200;
  };

  // Null is answered with kNothing here, unlike the other setters of the item, which treat a null
  // bag as an invalid argument.
  EXPECT_EQ(item->SetSubstreamHandleResult(nullptr), kNothing);
  auto answer = Bag({{item_keys::kSubstreamHandleRet, 1282}}, {{item_keys::kFileName, L"b.exe"}});
  EXPECT_EQ(item->SetSubstreamHandleResult(answer.Get()), NRX_S_OK);
  EXPECT_EQ(handle_ret(L"b.exe"), 1282);
  EXPECT_EQ(handle_ret(L"a.exe"), -100);
  auto without_value = Bag({}, {{item_keys::kFileName, L"a.exe"}});
  EXPECT_EQ(item->SetSubstreamHandleResult(without_value.Get()), NRX_S_OK);
  EXPECT_EQ(handle_ret(L"a.exe"), 1);  // the default answer
  // An answer for an unknown name still reports success but creates no member, so the list stays
  // at two.
  auto unknown = Bag({{item_keys::kSubstreamHandleRet, 5}}, {{item_keys::kFileName, L"z.exe"}});
  EXPECT_EQ(item->SetSubstreamHandleResult(unknown.Get()), NRX_S_OK);
  EXPECT_EQ(Members(impl, 2).size(), 2u);

  // This call names the engine directly and overwrites the default answer 1 stored above.
  impl->SetSubstreamHandleRet(2, L"a.exe", 1537);
  EXPECT_EQ(handle_ret(L"a.exe"), 1537);
  impl->SetSubstreamHandleRet(1, L"a.exe", 9);  // engine 1 records no members
  EXPECT_EQ(handle_ret(L"a.exe"), 1537);
}

// AdvanceScanner tells whether an engine is current after the step. With {1, 2} it answers true on
// reaching 2 and false on stepping past it, and from then on the current id is 0.
TEST_F(ScanItemTest, TheEngineWalkGoesForwardThroughTheListInOrder) {
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  CJzScanItem* impl = Impl(item.Get());
  impl->SetScannerList({1, 2});
  EXPECT_TRUE(impl->HasMoreScanners());
  EXPECT_EQ(impl->CurrentScannerId(), 1);
  EXPECT_TRUE(impl->AdvanceScanner());
  EXPECT_EQ(impl->CurrentScannerId(), 2);
  EXPECT_FALSE(impl->AdvanceScanner());
  EXPECT_EQ(impl->CurrentScannerId(), 0);
  EXPECT_FALSE(impl->HasMoreScanners());

  // A new list drops the reports of the old one.
  _nrx_smart_ptr_t<IJZScanItem> other = NewItem();
  Impl(other.Get())->SetScannerList({1, 2});
  auto report = Bag({{item_keys::kRiskOrder, 1}});
  other->AddScannerResult(2, report.Get());
  // Engine 2 is in both lists, yet its report is gone, and the walk starts again at the first
  // entry of the new list.
  Impl(other.Get())->SetScannerList({2});
  EXPECT_EQ(other->GetScannerCount(), 1u);
  EXPECT_FALSE(EngineResult(other.Get(), 2));
  EXPECT_EQ(Impl(other.Get())->CurrentScannerId(), 2);
}

TEST_F(ScanItemTest, LinksAndMarksAreStoredAsGiven) {
  _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
  CJzScanItem* impl = Impl(item.Get());
  // The three addresses are only stored and compared, never called through. The item is released
  // with them still set, so it must not add or drop references on these links.
  auto* scan_callback = reinterpret_cast<ISCanCallBack*>(&baseline);
  auto* handle_callback = reinterpret_cast<IHandleCallBack*>(&baseline + 1);
  auto* result = reinterpret_cast<IJzResult*>(&baseline + 2);
  impl->SetScanCallBack(scan_callback);
  impl->SetHandleCallBack(handle_callback);
  impl->SetHandleResult(result);
  impl->SetScanSyncMark(-17);
  impl->SetHandleSyncMark(-17);
  impl->SetHandleRet(1281);
  EXPECT_EQ(impl->GetScanCallBack(), scan_callback);
  EXPECT_EQ(impl->GetHandleCallBack(), handle_callback);
  EXPECT_EQ(impl->GetHandleResult(), result);
  EXPECT_EQ(impl->GetScanSyncMark(), -17);
  EXPECT_EQ(impl->GetHandleSyncMark(), -17);
  EXPECT_EQ(impl->GetHandleRet(), 1281);
}

TEST_F(ScanItemTest, TheLastReleaseLetsGoOfContentAndEveryBag) {
  KeepContainerMembers(true);
  _nrx_smart_ptr_t<IJzFileContent> content = NewContent();
  // Declared outside the inner block so the bags outlive the item, and their counts can show
  // whether it gave up its references.
  _nrx_smart_ptr_t<IASBundle> basic, result, member;
  {
    _nrx_smart_ptr_t<IJZScanItem> item = NewItem();
    Impl(item.Get())->SetScannerList({2});
    ASSERT_EQ(item->SetContent(content.Get()), NRX_S_OK);
    // One reference belongs to this case and one to the item, so SetContent takes its own and the
    // caller keeps the one it had.
    EXPECT_EQ(References(content.Get()), 2u);
    auto info = Bag({{item_keys::kFileType, 1}});
    item->SetBasicInfo(info.Get());
    auto report = Bag({{item_keys::kIsSubstreamVirus, 1}}, {{item_keys::kFileName, L"m"}});
    item->AddScannerResult(2, report.Get());
    basic = BasicInfo(item.Get());
    result = EngineResult(item.Get(), 2);
    std::vector<_nrx_smart_ptr_t<IASBundle>> members;
    Impl(item.Get())->GetSubstreamResults(2, members);
    ASSERT_EQ(members.size(), 1u);
    member = members[0];
    IJzFileContent* held = nullptr;
    ASSERT_EQ(item->GetContent(&held), NRX_S_OK);
    EXPECT_EQ(held, content.Get());
    // GetContent adds a reference for the caller. Without this release the count checked below
    // would be 2 instead of 1.
    held->Release();
    EXPECT_EQ(item->SetContent(nullptr), NRX_S_OK);  // null clears
    EXPECT_EQ(References(content.Get()), 1u);
    EXPECT_EQ(item->GetContent(&held), kNothing);
    // The content is set again so that the item still holds it at the end of the block, and its
    // last release has to drop it.
    item->SetContent(content.Get());
  }
  EXPECT_EQ(References(content.Get()), 1u);
  EXPECT_EQ(References(basic.Get()), 1u);
  EXPECT_EQ(References(result.Get()), 2u);  // `result` and `member` are one bag
  EXPECT_EQ(member.Get(), result.Get());
}

}  // namespace
