// Handling through libjzsdk.so as a host drives it: each fixture is handled synchronously
// and asynchronously, by the record of its scan and by its path, and the file left behind
// is checked: a detected file deleted, a repairable one cut clean with its other bytes
// kept, a ZIP rewritten without what it had infected, a clean file left alone, a failed
// scan's record not acted on, and with "sdk_only_repair" 1 nothing deleted. Every file is a
// scratch copy in the test's root.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "handling_pipeline_test.h"
#include "scan_entries.h"
#include "zip_sample.h"

namespace {

using e2e::kCleanText;
using e2e::kCutFile;
using e2e::kRepairable;
using e2e::ThreeMemberZip;

using e2e::Form;
using e2e::Handled;
using e2e::Timing;

using LeftCheck = void (*)(const std::string& path, const std::string& original);

struct Fixture {
  const char* name;
  std::function<std::string(e2e::PipelineRoot&)> bytes;  // the file's contents
  std::map<std::string, std::string> overrides;
  long by_result;  // handle status by result
  long by_path;    // handle status by path
  std::vector<long> members_by_result;
  // Checks what is left at `path`; `original` the bytes before handling.
  LeftCheck left;
  LeftCheck left_by_path = nullptr;  // what handling by path leaves, where it differs
  // The control state while the file is scanned and handled.
  int control_state = JZ_CONTROL_SCANNING;
  const char* file_name = "handled";
};

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}
void Gone(const std::string& path, const std::string&) { EXPECT_FALSE(Exists(path)); }
void Untouched(const std::string& path, const std::string& original) {
  EXPECT_EQ(e2e::ReadWholeFile(path), original);
}
void CutClean(const std::string& path, const std::string&) {
  EXPECT_EQ(e2e::ReadWholeFile(path), "before--after\n");
}

using Members = std::vector<std::pair<std::string, std::string>>;

// The three-member ZIP rewritten: the repairable member cut clean, the unrepairable one gone,
// the clean one as it was, in their order.
void InfectedMembersCured(const std::string& path, const std::string&) {
  ASSERT_TRUE(Exists(path));
  const std::string rewritten = e2e::ReadWholeFile(path);
  EXPECT_EQ(rewritten.find(e2e::kEicar), std::string::npos);
  EXPECT_EQ(rewritten.find(kRepairable), std::string::npos);
  EXPECT_EQ(e2e::MembersOf(path),
            (Members{{"cut.txt", "before--after\n"}, {"readme.txt", kCleanText}}));
}
// The three-member ZIP under only repair: the repairable member cut clean, the others kept.
void OnlyRepairableMemberCured(const std::string& path, const std::string&) {
  EXPECT_EQ(e2e::MembersOf(path), (Members{{"cut.txt", "before--after\n"},
                                           {"eicar.com", e2e::kEicar},
                                           {"readme.txt", kCleanText}}));
}

const std::vector<Fixture>& Fixtures() {
  static const std::vector<Fixture> fixtures = {
      {"detected file", [](e2e::PipelineRoot&) { return e2e::kEicar; }, {}, 0x501, 0x501, {}, Gone},
      {"repairable file",
       [](e2e::PipelineRoot&) { return kCutFile; },
       {},
       0x501,
       0x501,
       {},
       CutClean},
      {"clean file",
       [](e2e::PipelineRoot&) { return kCleanText; },
       {},
       0x503,
       0x501,
       {},
       Untouched},
      {"ZIP of a repairable, an unrepairable and a clean member",
       ThreeMemberZip,
       {{"package_found_virus_continue", "1"}},
       0x501,
       0x501,
       {0x601, 0x601},
       InfectedMembersCured},
      // Without a sub-record per member the archive is still cured as a whole.
      {"ZIP of a repairable, an unrepairable and a clean member without continue",
       ThreeMemberZip,
       {{"package_found_virus_continue", "0"}},
       0x501,
       0x501,
       {},
       InfectedMembersCured},
      {"ZIP of one unrepairable member",
       [](e2e::PipelineRoot& root) {
         return e2e::ZipOf(root.path(), {{"eicar.com", e2e::kEicar}});
       },
       {},
       0x501,
       0x501,
       {},
       Gone},
      {"detected file with only repair",
       [](e2e::PipelineRoot&) { return e2e::kEicar; },
       {{"sdk_only_repair", "1"}},
       0x502,
       0x502,
       {},
       Untouched},
      // The member only deletion would cure is kept, and says so; the archive is not cured.
      {"ZIP of a repairable, an unrepairable and a clean member with only repair",
       ThreeMemberZip,
       {{"sdk_only_repair", "1"}, {"package_found_virus_continue", "1"}},
       0x502,
       0x502,
       {0x601, 0x606},
       OnlyRepairableMemberCured},
      // A scan stopped before its verdict detected nothing: its record is not acted on.
      // Handling ignores the control state, so by path the file is handled all the same.
      {"detected file whose scan was stopped",
       [](e2e::PipelineRoot&) { return e2e::kEicar; },
       {},
       0x503,
       0x501,
       {},
       Untouched,
       Gone,
       JZ_CONTROL_STOPPED},
      // The engine opens the file by the bytes of its name and writes the repair beside it.
      {"repairable file under a name that is not UTF-8",
       [](e2e::PipelineRoot&) { return kCutFile; },
       {},
       0x501,
       0x501,
       {},
       CutClean,
       nullptr,
       JZ_CONTROL_SCANNING,
       "caf\xE9.txt"},
  };
  return fixtures;
}

struct Case {
  const Fixture* fixture;
  Form form;
  Timing timing;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.fixture->name; }

class HandlingTest : public e2e::HandlingPipelineTest,
                     public ::testing::WithParamInterface<Case> {};

TEST_P(HandlingTest, TheFileLeftBehindIsWhatTheStatusSays) {
  const Case& c = GetParam();
  const Fixture& fixture = *c.fixture;
  StartBoth(fixture.overrides);
  const std::string original = fixture.bytes(root);
  ASSERT_FALSE(original.empty());
  std::filesystem::remove(root.path() + fixture.file_name);
  const std::string path = root.WriteSample(fixture.file_name, original);

  lib.SetControlState(fixture.control_state);
  const Handled handled = Handle(path, c.form, c.timing);
  lib.SetControlState(JZ_CONTROL_SCANNING);
  ASSERT_TRUE(handled.present);
  const bool scan_stopped =
      c.form == Form::kByResult && fixture.control_state == JZ_CONTROL_STOPPED;
  EXPECT_EQ(handled.error_code, scan_stopped ? JZ_STATUS_USER_STOPPED : JZ_STATUS_SUCCESS);
  EXPECT_EQ(handled.handle_status, c.form == Form::kByResult ? fixture.by_result : fixture.by_path);
  if (c.form == Form::kByResult) {
    EXPECT_EQ(handled.member_status, fixture.members_by_result);
  }
  const LeftCheck left = c.form == Form::kByPath && fixture.left_by_path != nullptr
                             ? fixture.left_by_path
                             : fixture.left;
  left(path, original);
  // What a successful handling leaves scans clean.
  if (Exists(path) && handled.handle_status == JZ_STATUS_HANDLE_SUCCESS) {
    ScanResultRecord* rescan = lib.SyncScanFileA(path.c_str(), nullptr);
    ASSERT_NE(rescan, nullptr);
    EXPECT_EQ(rescan->detected, 0);
    rescan->Free(rescan);
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Fixture& fixture : Fixtures())
    for (const Form form : {Form::kByResult, Form::kByPath})
      for (const Timing timing : {Timing::kSync, Timing::kAsync})
        cases.push_back({&fixture, form, timing});
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::string(info.param.fixture->name) +
                     (info.param.form == Form::kByResult ? " by result" : " by path") +
                     (info.param.timing == Timing::kSync ? " sync" : " async");
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HandlingTest, ::testing::ValuesIn(AllCases()), CaseName);

// ---- The handling object's own answers, on private objects from CreateInstance ----

// What an object-level callback was given, and on which thread.
struct ObjectAnswer {
  IJzResult* result = nullptr;
  std::thread::id thread;
  long status = -1;
  std::string path;
};
struct ObjectAnswers {
  std::promise<ObjectAnswer> first;
  std::atomic<int> count{0};
  bool release = false;  // the result is new and belongs to the callback
};
void KeepAnswer(IJzResult* result, void* user) {
  auto* answers = static_cast<ObjectAnswers*>(user);
  ObjectAnswer answer{result, std::this_thread::get_id(), -1, ""};
  if (result != nullptr) {
    answer.status = result->GetErrorCode();
    answer.path = result->GetFilePath();
    if (answers->release) result->Release();
  }
  if (answers->count.fetch_add(1) == 0) answers->first.set_value(answer);
}

class HandlingObjectTest : public e2e::PipelineTest {
 protected:
  void TearDown() override {
    for (IJzHandleEx* object : objects_) object->Release();
    lib.Release(&e2e::kHandleId);
    PipelineTest::TearDown();
  }
  // A private handling object, not initialised; released at the end unless taken back.
  IJzHandleEx* NewObject() {
    void* out = nullptr;
    EXPECT_EQ(lib.CreateInstance(&e2e::kHandleExId, &out), 0);
    objects_.push_back(static_cast<IJzHandleEx*>(out));
    return objects_.back();
  }
  void ReleaseObject(IJzHandleEx* object) {
    objects_.erase(std::find(objects_.begin(), objects_.end(), object));
    object->Release();
  }
  std::vector<IJzHandleEx*> objects_;
};

TEST_F(HandlingObjectTest, BeforeInitRequestsAreAnsweredWithStatus2AndTouchNothing) {
  Start();
  const std::string path = root.WriteSample("before-init.com", e2e::kEicar);
  ScanResultRecord* record = lib.SyncScanFileA(path.c_str(), nullptr);
  ASSERT_NE(record, nullptr);
  auto* result = static_cast<IJzResult*>(record->result);
  const long status_before = result->GetHandleStatus();
  IJzHandleEx* object = NewObject();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->SyncHandle(result), JZ_STATUS_INIT_FAILURE);
  EXPECT_EQ(result->GetHandleStatus(), status_before);

  ObjectAnswers very;  // the very result, once, from another thread
  object->ASyncHandle(result, KeepAnswer, &very);
  const ObjectAnswer answer = very.first.get_future().get();
  EXPECT_EQ(answer.result, result);
  EXPECT_NE(answer.thread, std::this_thread::get_id());
  EXPECT_EQ(result->GetHandleStatus(), status_before);

  ObjectAnswers wide;  // a status-2 result of the path's UTF-8 form
  wide.release = true;
  {
    std::wstring text = e2e::Wide(root.path()) + L"caf\u00e9.com";
    object->ASyncHandleFileW(text.c_str(), KeepAnswer, &wide);
    text.assign(text.size(), L'x');  // the caller's text is gone at once
  }
  const ObjectAnswer by_path = wide.first.get_future().get();
  EXPECT_EQ(by_path.status, JZ_STATUS_INIT_FAILURE);
  EXPECT_EQ(by_path.path, root.path() + "caf\xC3\xA9.com");
  EXPECT_TRUE(std::filesystem::exists(path)) << "nothing was handled";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // room for a second answer
  EXPECT_EQ(very.count.load(), 1);
  EXPECT_EQ(wide.count.load(), 1);
  record->Free(record);
}

TEST_F(HandlingObjectTest, ANewObjectAfterAReleaseInitialisesWhileTheEngineStaysUp) {
  Start();
  IJzHandleEx* first = NewObject();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->Init(), 0);
  ReleaseObject(first);
  IJzHandleEx* second = NewObject();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->Init(), 0);
  // Beside it, the process-wide one; releasing the private one leaves it working.
  ASSERT_EQ(lib.GetInstance(&e2e::kHandleId), 0);
  ASSERT_EQ(lib.Init(&e2e::kHandleId, nullptr), 0);
  ReleaseObject(second);
  const std::string path = root.WriteSample("after-release.txt", kCutFile);
  ScanResultRecord* handled = lib.SyncHandleFileA(path.c_str());
  ASSERT_NE(handled, nullptr);
  EXPECT_EQ(handled->handleStatus, JZ_STATUS_HANDLE_SUCCESS);
  handled->Free(handled);
  EXPECT_EQ(e2e::ReadWholeFile(path), "before--after\n");
}

// A path handling's record of a detection has no scan item to handle: handling it again
// answers 1284 and leaves it as it was.
TEST_F(HandlingObjectTest, APathHandlingsRecordHandledAgainAnswers1284) {
  Start();
  ASSERT_EQ(lib.GetInstance(&e2e::kHandleId), 0);
  ASSERT_EQ(lib.Init(&e2e::kHandleId, nullptr), 0);
  const std::string path = root.WriteSample("handled-twice.com", e2e::kEicar);
  ScanResultRecord* record = lib.SyncHandleFileA(path.c_str());
  ASSERT_NE(record, nullptr);
  const long before = record->handleStatus;
  EXPECT_EQ(lib.SyncHandle(record), JZ_STATUS_NO_SCAN_RESULT);
  EXPECT_EQ(record->handleStatus, before);
  record->Free(record);
}

// Handling never brings up the scan manager: without an initialised engine it fails.
TEST_F(HandlingObjectTest, WithoutTheEngineHandlingFailsAndTouchesNothing) {
  IJzHandleEx* object = NewObject();
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->Init(), 0);
  const std::string path = root.WriteSample("no-engine.com", e2e::kEicar);
  IJzResult* result = object->SyncHandleFile(path.c_str());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetHandleStatus(), JZ_STATUS_HANDLE_FAILED);
  result->Release();
  EXPECT_EQ(e2e::ReadWholeFile(path), e2e::kEicar);
}

}  // namespace
