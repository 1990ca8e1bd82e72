// The scan manager's archive filter and file types on the items it builds: the type of the
// recognition service and the filter's class reach each item's basic information, the
// engines get the manager's live filter, and a profile without archive rules still starts.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "api/result/get_file_info.h"
#include "scan/profile/file_type_judge.h"
#include "scan_mgr_fixture.h"

namespace {

using namespace scan_mgr_testing;

const auto* environment = ::testing::AddGlobalTestEnvironment(new ScanMgrEnvironment);

// Only the extension decides, whatever type the recognition service answers.
const std::string kJarRule = "<archive value=\"\" extinclude=\"jar\" extexclude=\"\"/>";

// The type the recognition service answers for a path or a buffer; -1 without it.
int32_t ServiceType(const std::string& path) {
  CGetFileInfo* recognition = CGetFileInfo::GetInstance();
  return recognition != nullptr
             ? recognition->GetType(std::wstring(path.begin(), path.end()).c_str())
             : -1;
}
int32_t ServiceBufferType(const std::string& bytes) {
  CGetFileInfo* recognition = CGetFileInfo::GetInstance();
  return recognition != nullptr
             ? recognition->GetBufferType(bytes.data(), static_cast<unsigned>(bytes.size()))
             : -1;
}

// Records the type announced with SDK event 2.
class TypeCallback : public ISDKMainCallback {
 public:
  int OnEvent(unsigned event, uint64_t type, uint64_t) override {
    if (event == JZ_EVENT_ITEM_QUEUED) announced = static_cast<int32_t>(type);
    return 0;
  }
  std::atomic<int32_t> announced{-2};
};

// What an answer tells of its item: the type it carried and whether the local engine ran
// after the cloud engine's detection, which it does only for an archive while
// "package_found_virus_continue" is set.
struct ItemSeen {
  int32_t type;
  bool local_scanned;
  bool detected;
  int32_t service_type;  // what the recognition service answers for the same sample
};

ItemSeen See(IJzResult* result) {
  ItemSeen seen{-2, Contains(JournalLines(), "local scan 1"), false, -2};
  if (result == nullptr) return seen;
  seen.detected = result->IsDetected();
  if (const char* bytes = result->GetProperty("jz_file_type")) {
    std::memcpy(&seen.type, bytes, sizeof seen.type);
  }
  result->Release();
  return seen;
}

class ScanMgrFileClass : public ::testing::Test {
 protected:
  void Start(const std::string& file_types) {
    LoadSettings({{"package_found_virus_continue", "1"}});
    WriteStandardProfile(0, file_types);
    ASSERT_TRUE(Manager()->Init());
    Manager()->SetSDKCallBack(&callback_);
  }
  void TearDown() override {
    Manager()->SetSDKCallBack(nullptr);
    Manager()->Uninit();
  }
  // Scans a sample of EICAR under `name` (a buffer for "Mem") with a fresh journal.
  ItemSeen ScanEicar(const std::string& name) {
    std::error_code ignored;
    fs::remove(Journal(), ignored);
    if (name == "Mem") {
      ItemSeen seen = See(Manager()->SyncScanMem(kEicar.data(), kEicar.size()));
      seen.service_type = ServiceBufferType(kEicar);
      return seen;
    }
    WriteFile(Conf(name), kEicar);
    ItemSeen seen = See(Manager()->SyncScanFile(Conf(name).c_str()));
    seen.service_type = ServiceType(Conf(name));
    return seen;
  }

  TypeCallback callback_;
};

TEST_F(ScanMgrFileClass, ItemsCarryTheirTypeAndTheFiltersClass) {
  Start(kJarRule);
  struct Case {
    const char* name;
    bool archive;
  };
  for (const Case& c : {Case{"eicar.jar", true}, Case{"eicar.JAR", true}, Case{"eicar.txt", false},
                        Case{"Mem", false}}) {
    ItemSeen seen = ScanEicar(c.name);
    EXPECT_TRUE(seen.detected) << c.name;
    EXPECT_EQ(seen.local_scanned, c.archive) << c.name;
    EXPECT_EQ(seen.type, seen.service_type) << c.name;
    EXPECT_EQ(callback_.announced.load(), seen.service_type) << c.name;
  }
}

TEST_F(ScanMgrFileClass, TheEnginesGetTheManagersLiveFilter) {
  Start(kJarRule);
  std::shared_ptr<CFileTypeJudge>* filter = Manager()->GetFileTypeJudgePtr();
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(*filter, nullptr);
  EXPECT_EQ((*filter)->JudgeFileClass(-1, L"/d/a.jar"), 1);
  ScanEicar("eicar.jar");
  EXPECT_TRUE(Contains(JournalLines(), "local property JzSetFileTypeJudgePtr=set"));
  // Shut down, the manager keeps the same filter, now without rules.
  Manager()->Uninit();
  EXPECT_EQ(Manager()->GetFileTypeJudgePtr(), filter);
  ASSERT_NE(*filter, nullptr);
  EXPECT_EQ((*filter)->JudgeFileClass(-1, L"/d/a.jar"), 0);
}

TEST_F(ScanMgrFileClass, WithoutArchiveRulesTheManagerStartsAndNoItemIsAnArchive) {
  Start("");
  EXPECT_EQ((*Manager()->GetFileTypeJudgePtr())->JudgeFileClass(-1, L"/d/a.jar"), 0);
  ItemSeen seen = ScanEicar("eicar.jar");
  EXPECT_TRUE(seen.detected);
  EXPECT_FALSE(seen.local_scanned);
}

}  // namespace
