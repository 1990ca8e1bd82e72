// The self-updater over the stand-in update plug-in: the module records it registers, the
// versions, a published update installed end to end, and the download callbacks fed by
// hand: hashes, failures, install locations, hostile names and the checks that come before
// the first replacement.
#include "update/update_handle_self.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/filesystem/operations.hpp>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "file_rights_drop.h"
#include "stored_cab.h"
#include "update/update_file_replace.h"
#include "update/update_install_checks.h"
#include "update_code_recorder.h"
#include "update_sdk_root.h"

namespace {

using testing_support::StoredCab;
using testing_support::UpdateCodeRecorder;
using testing_support::UpdateSdkRoot;
using testing_support::UpdateTempDir;

// Runs the self-updater against a product root on disk and checks its answers, its log lines and
// the files it leaves under the root. The environment registered here brings up the base library
// first; the shared fixture then puts back the plug-in, settings and data folder and notes where
// the log ends. Most tests call Init, report packages through Download, call Finish, and compare
// Data() with the tree they expect. One test lets the plug-in fetch a published update instead.
// The last ones call the location and file name helpers without a handler.
const auto* environment = ::testing::AddGlobalTestEnvironment(new UpdateSdkRoot);

// The first 32 characters md5sum prints are the digest in lower-case hex, so the rest of its line
// is never read. The temporary file lives until the function returns, after the pipe is closed.
std::string Md5Of(const std::string& content) {
  UpdateTempDir dir;
  const std::string file = dir.Write("content", content);
  std::string digest(32, '\0');
  FILE* pipe = popen(("md5sum '" + file + "'").c_str(), "r");
  // Reading elements of size 1 makes fread return the number of characters, so a missing tool or a
  // short output gives an empty digest rather than a partly filled one.
  if (pipe == nullptr || std::fread(&digest[0], 1, 32, pipe) != 32) digest.clear();
  if (pipe != nullptr) pclose(pipe);
  return digest;
}

// A result object that counts the files it is told were installed.
class CountingResult final : public IUpdateResult {
 public:
  void Reserved1() override {}
  void Reserved2() override {}
  // Counts add up over calls, and zero stands both for no call and for calls with empty lists.
  void OnInstalled(const UpdateBasicInfoList* list) override { installed += list->count; }
  size_t installed = 0;
};

class UpdateSelfTest : public ::testing::Test {
 protected:
  // The plug-in link, the settings and the root outlive a test, so each one is put back here
  // whatever the test before chose.
  void SetUp() override {
    UpdateSdkRoot::UseUpdatePlugin(testing_support::kSdkRoot + "scan/libjzupdate.so");
    UpdateSdkRoot::Settings("[update]\nfirst_autoupdate_time_limit=0\n");
    std::filesystem::remove_all(UpdateSdkRoot::Root() + "data");
    std::filesystem::create_directories(UpdateSdkRoot::Root() + "data/a");
    std::filesystem::create_directories(UpdateSdkRoot::Root() + "data/b");
    // Taken after the settings are loaded, so that searches from this offset cannot match a line
    // that an earlier test left in the shared log.
    mark_ = UpdateSdkRoot::Log().size();
  }
  void TearDown() override {
    // The hook is not part of the fixture: left in place, StopThenRename would run in a later test
    // and call Stop through a pointer to a destroyed handler.
    SetReplaceRenameForTest(nullptr);
    std::filesystem::remove_all(UpdateSdkRoot::Root() + "data");
  }

  // Reports one downloaded package holding `member` with `content`, installed at `location`.
  bool Download(const std::string& member, const std::string& content, const std::string& md5,
                const std::string& location, const std::string& file_name = "") {
    // The counter gives p0.cab, p1.cab and so on, so a second package in the same test does not
    // overwrite the first before Finish is called.
    const std::string package = downloads_.Write("p" + std::to_string(packages_++) + ".cab",
                                                 StoredCab({{member, content, 0}}));
    // The reported name normally equals the member's; passing file_name makes the two differ, as
    // with member "x" reported as "../x".
    const std::string name = file_name.empty() ? member : file_name;
    // The entry only borrows its text: `name` and `package` end with this function and the md5
    // argument is often a temporary. None of these pointers is valid any more when Finish runs.
    UpdateDownloadEntry entry{
        2, 0, 0, md5.c_str(), location.c_str(), name.c_str(), package.c_str()};
    return handler_.OnDownloadState(JZ_DOWNLOAD_SUCCEEDED, &entry);
  }
  bool Finish(const char* virus_library_dir = "") {
    return handler_.OnDownloadFinished(&result_, virus_library_dir, nullptr);
  }
  // Paths are relative to the root, folders bare and files with their content, as in "data/a" and
  // "data/a/one=new". Comparing the whole set therefore also catches stray files and changed
  // contents. Root() ends in '/', so cutting off its length leaves no leading slash.
  std::set<std::string> Data() const {
    std::set<std::string> tree;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(UpdateSdkRoot::Root() + "data")) {
      const std::string relative = entry.path().string().substr(UpdateSdkRoot::Root().size());
      tree.insert(entry.is_regular_file() ? relative + "=" + UpdateSdkRoot::Read(relative)
                                          : relative);
    }
    return tree;
  }

  size_t mark_ = 0;
  int packages_ = 0;
  UpdateTempDir downloads_;
  CountingResult result_;
  // Declared last and so destroyed first, while the result object and the downloads folder it
  // worked with still exist.
  CUpdateHandleSelf handler_;
};

// `ini` is appended to an [update] section that is already open, so a row may add a key to it or
// start a section of its own.
struct RecordCase {
  const char* ini;
  int32_t source;
  bool test_mode;
};

class UpdateModuleRecordTest : public UpdateSelfTest,
                               public ::testing::WithParamInterface<RecordCase> {};

TEST_P(UpdateModuleRecordTest, BothModulesAreRegisteredWithTheSettingsAndIdentities) {
  // This replaces the fixture's settings. For the third row the file reads [update],
  // sdk_private_update=srv, [debug], update_test_mode=1, one per line.
  UpdateSdkRoot::Settings(std::string("[update]\nsdk_private_update=srv\n") + GetParam().ini);
  ASSERT_TRUE(handler_.Init("ida", "idb"));
  const std::vector<UpdateModuleInfo>& modules = handler_.Modules();
  ASSERT_EQ(modules.size(), 2u);
  // The order matters: kind is the index plus one, so antivirussdk_client must come first with
  // kind 1 and torvan_pldar_virus second with kind 2.
  const char* ids[] = {"antivirussdk_client", "torvan_pldar_virus"};
  const char* folders[] = {"/nrxav_linux_x64_sdk_base", "/engine_nrx_linux_x64"};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(modules[i].source, GetParam().source);
    EXPECT_EQ(modules[i].kind, i + 1);
    EXPECT_FALSE(modules[i].reserved_flag);
    EXPECT_EQ(modules[i].test_mode, GetParam().test_mode);
    EXPECT_STREQ(modules[i].private_update, "srv");
    EXPECT_STREQ(modules[i].identity_a, "ida");
    EXPECT_STREQ(modules[i].identity_b, "idb");
    EXPECT_STREQ(modules[i].reserved_text, "");
    EXPECT_STREQ(modules[i].module_id, ids[i]);
    EXPECT_STREQ(modules[i].folder, folders[i]);
  }
  // Modules() shows what the handler holds; the journal shows the registration itself. For the
  // second row the text looked for is "AddModule torvan_pldar_virus kind=2 source=2".
  const std::string journal = UpdateSdkRoot::Read("log/jzupdate.journal");
  EXPECT_NE(journal.find("AddModule torvan_pldar_virus kind=2 source=" +
                         std::to_string(GetParam().source)),
            std::string::npos);
}

// Source is 1 unless sdk_is_public_update=0 makes it 2; the test mode leaves the source at 1.
INSTANTIATE_TEST_SUITE_P(Settings, UpdateModuleRecordTest,
                         ::testing::Values(RecordCase{"", 1, false},
                                           RecordCase{"sdk_is_public_update=0\n", 2, false},
                                           RecordCase{"[debug]\nupdate_test_mode=1\n", 1, true}));

// What fails in the base library or its root while Init runs.
enum class BaseFailure { kNone, kModuleBase, kFileDigest, kSpecialValue, kRelativeRoot };

// Makes `failure` hold for the life of the object, through the stand-ins' switches.
class FailingBase {
 public:
  explicit FailingBase(BaseFailure failure) : failure_(failure) {
    Switch(1);
    if (failure_ == BaseFailure::kRelativeRoot) relative_root_.emplace();
  }
  // The body runs before the members are destroyed, so the switch is cleared through libraries
  // that are still open. The relative root, declared last, goes next and restores the working
  // directory and the variable.
  ~FailingBase() { Switch(0); }
  FailingBase(const FailingBase&) = delete;
  FailingBase& operator=(const FailingBase&) = delete;

 private:
  // `fail` is 1 to set the failure and 0 to clear it. kNone and kRelativeRoot match no branch, so
  // no symbol is looked up for them.
  void Switch(int fail) const {
    using FailFn = void (*)(const char*, int);
    if (failure_ == BaseFailure::kModuleBase)
      nrx_base_.Symbol<FailFn>("NrxStandInLoaderFail")("module.base", fail);
    if (failure_ == BaseFailure::kFileDigest)
      module_base_.Symbol<FailFn>("NrxStandInBaseObjectFail")("filehash", fail);
    if (failure_ == BaseFailure::kSpecialValue)
      module_base_.Symbol<FailFn>("NrxStandInBaseObjectFail")("specialvalue", fail);
  }

  BaseFailure failure_;
  testing_support::StandIn nrx_base_{"libnrxbase.so"};
  testing_support::StandIn module_base_{"modules/libmodule_base.so"};
  // Optional because constructing it changes the working directory and the environment of the
  // whole process, which only the kRelativeRoot row may do.
  std::optional<testing_support::RelativeSdkRoot> relative_root_;
};

// `label` becomes part of the test's name, so it may hold only letters, digits and underscores.
// `line` is the text the log must hold after mark_.
struct InitFailureCase {
  const char* label;
  const char* plugin;  // empty: no plug-in library
  BaseFailure failure;
  const char* line;
};

class UpdateSelfInitTest : public UpdateSelfTest,
                           public ::testing::WithParamInterface<InitFailureCase> {};

TEST_P(UpdateSelfInitTest, EachFailingStepLogsItsLineAndInitAnswersFalse) {
  UpdateSdkRoot::UseUpdatePlugin(GetParam().plugin);
  {
    // The inner block ends the failure as soon as Init has answered, so the wait for the log line
    // and Uninit run with the base library and the working directory back to normal.
    FailingBase failing(GetParam().failure);
    EXPECT_FALSE(handler_.Init("", ""));
  }
  EXPECT_TRUE(UpdateSdkRoot::WaitFor(mark_, GetParam().line));
  // Uninit must cope with an Init that stopped at any of the steps in the table.
  handler_.Uninit();
}

// The rows that fail in the base library or its root have a working plug-in in place; with
// a relative root it is also found from the working directory, yet not loaded.
constexpr char kWorkingPlugin[] = JZSDK_TEST_SDK_ROOT "scan/libjzupdate.so";

// A relative root and a missing library end in the same line, so those two rows differ only in
// their cause. The last three rows swap in plug-ins that load but have no entry function, return
// no object, or fail their own initialisation.
INSTANTIATE_TEST_SUITE_P(
    Steps, UpdateSelfInitTest,
    ::testing::Values(
        InitFailureCase{"no_module_base", kWorkingPlugin, BaseFailure::kModuleBase,
                        "[35] load nrxbase Failed"},
        InitFailureCase{"no_file_digest", kWorkingPlugin, BaseFailure::kFileDigest,
                        "[35] Create FileDigest Failed"},
        InitFailureCase{"no_special_value", kWorkingPlugin, BaseFailure::kSpecialValue,
                        "[35] Create SpecialValue Failed"},
        InitFailureCase{"relative_sdk_root", kWorkingPlugin, BaseFailure::kRelativeRoot,
                        "[35] Load update failed "},
        InitFailureCase{"no_library", "", BaseFailure::kNone, "[35] Load update failed "},
        InitFailureCase{"no_entry", JZ_PLUGIN_NO_ENTRY, BaseFailure::kNone,
                        "[35] No CreateInstanceFunc found "},
        InitFailureCase{"no_object", JZ_PLUGIN_NULL_OBJECT, BaseFailure::kNone,
                        "[35] Create Update Instance failed"},
        InitFailureCase{"init_fails", JZ_PLUGIN_INIT_FAILS, BaseFailure::kNone,
                        "[35] Update init failed"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(UpdateSelfTest, VersionsComeFromThePluginAndAreEmptyWhenItHasNone) {
  ASSERT_TRUE(handler_.Init("", ""));
  EXPECT_STREQ(handler_.GetBasicVersion(), "");
  handler_.Uninit();
  // Only the basic module gets a version file, so the second handler must report "3.1" for it and
  // still an empty engine version.
  UpdateSdkRoot::Write("conf/basicupdateinfo.json", R"({"antivirussdk_client":{"version":"3.1"}})");
  CUpdateHandleSelf second;
  ASSERT_TRUE(second.Init("", ""));
  EXPECT_STREQ(second.GetBasicVersion(), "3.1");
  EXPECT_STREQ(second.GetEngineVersion(), "");
  second.Uninit();
  // The fixture clears only the data folder. Left behind, this file would give the first handler
  // of a repeated run a version where it expects none.
  std::remove((UpdateSdkRoot::Root() + "conf/basicupdateinfo.json").c_str());
}

TEST_F(UpdateSelfTest, APublishedUpdateIsInstalledAndTheCodeReachesTheCallback) {
  UpdateTempDir server;
  // The path below "files" mirrors the product root, so files/data/a/sig.txt must arrive as
  // data/a/sig.txt.
  server.Write("files/data/a/sig.txt", "new signatures");
  const std::string publish = std::string(JZSDK_PUBLISH_TOOL) + " '" + server.path() +
                              "/srv' viruslib 2.0 '" + server.path() + "/files'";
  ASSERT_EQ(std::system(publish.c_str()), 0);
  UpdateSdkRoot::Settings(
      "[update]\nfirst_autoupdate_time_limit=0\nsdk_private_update=" + server.path() + "/srv\n");
  UpdateCodeRecorder recorder;
  ASSERT_TRUE(handler_.Init("", ""));
  // The recorder is set between Init and Start, so it is in place before the update can report its
  // code.
  handler_.SetCallback(&recorder);
  handler_.Start();
  EXPECT_EQ(recorder.WaitFor(1), std::vector<int>{2});
  handler_.Uninit();
  EXPECT_EQ(UpdateSdkRoot::Read("data/a/sig.txt"), "new signatures");
  EXPECT_NE(UpdateSdkRoot::Read("conf/engineupdateinfo.json").find("2.0"), std::string::npos);
  // This file also lies outside the data folder, and the version test expects an empty engine
  // version in whatever order the tests run.
  std::remove((UpdateSdkRoot::Root() + "conf/engineupdateinfo.json").c_str());
}

TEST_F(UpdateSelfTest, AnUpperCaseMd5IsAcceptedAndTheFileInstalled) {
  ASSERT_TRUE(handler_.Init("", ""));
  std::string md5 = Md5Of("v2");
  // Md5Of gives lower case, so the letters are raised here. The cast matters because toupper is
  // undefined for negative char values.
  for (char& c : md5) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(Download("lib.so", "v2", md5, "%productpath%/data/a/"));
  EXPECT_TRUE(Finish());
  EXPECT_EQ(UpdateSdkRoot::Read("data/a/lib.so"), "v2");
  EXPECT_EQ(result_.installed, 1u);
  EXPECT_EQ(downloads_.Tree(), std::set<std::string>());
}

TEST_F(UpdateSelfTest, AMismatchInstallsNothingThenOrLater) {
  ASSERT_TRUE(handler_.Init("", ""));
  EXPECT_FALSE(Download("lib.so", "v2", Md5Of("other"), "%productpath%/data/a/"));
  EXPECT_TRUE(UpdateSdkRoot::WaitFor(mark_, "] hash Mismatch"));
  EXPECT_FALSE(Finish());
  // The second package is correct in itself, so its refusal shows that one mismatch ends the whole
  // update for this handler, not just for the file concerned. The refused packages are removed as
  // well.
  EXPECT_FALSE(Download("lib.so", "v3", Md5Of("v3"), "%productpath%/data/a/"));
  EXPECT_FALSE(Finish());
  EXPECT_EQ(Data(), (std::set<std::string>{"data/a", "data/b"}));
  EXPECT_EQ(downloads_.Tree(), std::set<std::string>());
}

TEST_F(UpdateSelfTest, AFailedDownloadRemovesThePackageAndStopsTheHandler) {
  ASSERT_TRUE(handler_.Init("", ""));
  // The content need not be a cabinet, because the failed state alone must cause the refusal.
  const std::string package = downloads_.Write("p.cab", "x");
  UpdateDownloadEntry entry{2, 0, 0, "", "%productpath%/data/a/", "lib.so", package.c_str()};
  EXPECT_FALSE(handler_.OnDownloadState(JZ_DOWNLOAD_FAILED, &entry));
  EXPECT_TRUE(UpdateSdkRoot::WaitFor(mark_, "file[%productpath%/data/a/] is invalid"));
  EXPECT_EQ(downloads_.Tree(), std::set<std::string>());
  // Once stopped, the handler answers false even to a state that carries no entry.
  EXPECT_FALSE(handler_.OnDownloadState(JZ_DOWNLOAD_PREPARE, nullptr));
}

TEST_F(UpdateSelfTest, ANameThatIsNotOnePlainPathElementIsRefused) {
  ASSERT_TRUE(handler_.Init("", ""));
  // Content and digest match, so only the name can be at fault. Joined to data/a/, "../x" would
  // land in data/x, which the comparison of Data() would reveal.
  EXPECT_FALSE(Download("x", "v2", Md5Of("v2"), "%productpath%/data/a/", "../x"));
  EXPECT_TRUE(UpdateSdkRoot::WaitFor(mark_, "file name[../x] is not a plain file name"));
  EXPECT_FALSE(Finish());
  EXPECT_EQ(Data(), (std::set<std::string>{"data/a", "data/b"}));
}

// If both packages were extracted to one place, the second same.txt would overwrite the first and
// both folders would receive "second".
TEST_F(UpdateSelfTest, TwoPackagesSharingAMemberNameEachInstallTheirOwnFile) {
  ASSERT_TRUE(handler_.Init("", ""));
  EXPECT_TRUE(Download("same.txt", "first", Md5Of("first"), "%productpath%/data/a/"));
  EXPECT_TRUE(Download("same.txt", "second", Md5Of("second"), "%productpath%/data/b/"));
  EXPECT_TRUE(Finish());
  EXPECT_EQ(Data(), (std::set<std::string>{"data/a", "data/a/same.txt=first", "data/b",
                                           "data/b/same.txt=second"}));
}

// Three records whose second fails a check: nothing is replaced.
struct CheckCase {
  const char* label;
  const char* second_location;
  const char* prepare;  // a folder made under the root first, or null
  bool read_only;       // the prepared folder is made read-only, for root too
};

class UpdateInstallCheckTest : public UpdateSelfTest,
                               public ::testing::WithParamInterface<CheckCase> {};

// The bad record sits between two good ones. Were files replaced as they are checked, "one" would
// already hold "new" when "two" fails, and the tree would differ from `before`.
TEST_P(UpdateInstallCheckTest, NothingIsReplacedWhenOneRecordFailsItsCheck) {
  const std::string prepared =
      GetParam().prepare != nullptr ? UpdateSdkRoot::Root() + GetParam().prepare : "";
  if (!prepared.empty()) std::filesystem::create_directories(prepared);
  UpdateSdkRoot::Write("data/a/one", "old one");
  UpdateSdkRoot::Write("data/b/three", "old three");
  // Taken after the prepared folder is made, so that folder belongs to the expected tree.
  const std::set<std::string> before = Data();
  ASSERT_TRUE(handler_.Init("", ""));
  EXPECT_TRUE(Download("one", "new", Md5Of("new"), "%productpath%/data/a/"));
  EXPECT_TRUE(Download("two", "new", Md5Of("new"), GetParam().second_location));
  EXPECT_TRUE(Download("three", "new", Md5Of("new"), "%productpath%/data/b/"));
  // The rights are dropped only after the downloads, which still need to write, and after the
  // chmod. They have to be dropped because root may write to a folder whatever its mode says.
  std::optional<testing_support::FileRightsDrop> rights;
  if (GetParam().read_only) {
    chmod(prepared.c_str(), 0555);
    rights.emplace();
    const std::string refusal = rights->Refusal(prepared);
    // A non-empty text means the read-only condition cannot be tested here; rights and mode are
    // restored before the test skips with that text as its reason.
    if (!refusal.empty()) {
      rights.reset();
      chmod(prepared.c_str(), 0755);
      GTEST_SKIP() << refusal;
    }
  }
  EXPECT_FALSE(Finish());
  rights.reset();
  if (GetParam().read_only) chmod(prepared.c_str(), 0755);
  ASSERT_TRUE(UpdateSdkRoot::WaitFor(mark_, "two] not installed to ["));
  const std::string log = UpdateSdkRoot::Log().substr(mark_);
  const size_t named = log.find("two] not installed to [");
  // Finds the start of the line holding the message; without an earlier newline, npos + 1 wraps to
  // 0. Searching only from there to the match proves that level 35 and the file name stand on the
  // same line.
  const size_t line_start = log.rfind('\n', named) + 1;  // 0 for the first line
  EXPECT_NE(log.substr(line_start, named - line_start).find("[35] file["), std::string::npos);
  EXPECT_EQ(Data(), before);
  EXPECT_EQ(result_.installed, 0u);
}

// For "two" the targets are data/two, which is a folder, then the root's parent, then data/none,
// which nobody creates, and last the read-only data/ro.
INSTANTIATE_TEST_SUITE_P(
    Checks, UpdateInstallCheckTest,
    ::testing::Values(
        CheckCase{"target_not_a_regular_file", "%productpath%/data/", "data/two", false},
        CheckCase{"target_directory_outside_the_root", "%productpath%/../", nullptr, false},
        CheckCase{"target_directory_missing", "%productpath%/data/none/", nullptr, false},
        CheckCase{"target_directory_read_only", "%productpath%/data/ro/", "data/ro", true}),
    [](const auto& info) { return std::string(info.param.label); });

// The rename hook is a plain function pointer and cannot capture anything, so the handler reaches
// it through this variable.
CUpdateHandleSelf* stopping_handler = nullptr;
void StopThenRename(const boost::filesystem::path& from, const boost::filesystem::path& to,
                    boost::system::error_code& error) {
  stopping_handler->Stop();
  boost::filesystem::rename(from, to, error);
}

// The hook stops the handler during the first replacement but still performs that rename. So "one"
// is installed, "two" is not, Finish answers false and the result object counts nothing.
TEST_F(UpdateSelfTest, AStopDuringTheInstallationAnswersFalse) {
  ASSERT_TRUE(handler_.Init("", ""));
  EXPECT_TRUE(Download("one", "new", Md5Of("new"), "%productpath%/data/a/"));
  EXPECT_TRUE(Download("two", "new", Md5Of("new"), "%productpath%/data/b/"));
  stopping_handler = &handler_;
  SetReplaceRenameForTest(&StopThenRename);
  EXPECT_FALSE(Finish());
  EXPECT_EQ(Data(), (std::set<std::string>{"data/a", "data/a/one=new", "data/b"}));
  EXPECT_EQ(result_.installed, 0u);
}

// "/elsewhere/" lacks %productpath%, so the record is passed over while Finish still succeeds.
TEST_F(UpdateSelfTest, RecordsWithoutTheTokenAreSkippedNotFailed) {
  ASSERT_TRUE(handler_.Init("", ""));
  EXPECT_TRUE(Download("one", "new", Md5Of("new"), "/elsewhere/"));
  EXPECT_TRUE(Finish());
  EXPECT_EQ(Data(), (std::set<std::string>{"data/a", "data/b"}));
}

// Install locations in a product root of the test's own.
struct LocationCase {
  const char* location;
  const char* virus_library_dir;
  bool resolved;
  const char* target_dir;
  const char* rewritten;
};

class InstallLocationTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(InstallLocationTest, TheTokenAndTheVirusLibraryDirectoryAreRewritten) {
  std::string location = GetParam().location;
  // A marker value: an unresolved location must leave target_dir untouched, which an empty start
  // value could not show.
  std::string target_dir = "unset";
  EXPECT_EQ(ResolveInstallLocation(location, GetParam().virus_library_dir, "/root/", target_dir),
            GetParam().resolved);
  EXPECT_EQ(target_dir, GetParam().target_dir);
  EXPECT_EQ(location, GetParam().rewritten);
}

// With a non-empty library directory, "/engine/" becomes "/scan/scanbase/yak/", while
// "/engine/viruslib/x/" takes the directory itself and gives "/root/vdb/x/". Text before the token
// stays in the location but not in the target, so "pre%productpath%/lib/" gives "/root/lib/". The
// slash ending the root and the one after the token merge into one.
INSTANTIATE_TEST_SUITE_P(
    Locations, InstallLocationTest,
    ::testing::Values(
        LocationCase{"%productpath%/engine/", "vl", true, "/root/scan/scanbase/yak/",
                     "%productpath%/scan/scanbase/yak/"},
        LocationCase{"%productpath%/engine/", "", true, "/root/engine/", "%productpath%/engine/"},
        LocationCase{"%productpath%", "", true, "/root/", "%productpath%"},
        LocationCase{"%productpath%/engine/viruslib/x/", "%productpath%/vdb", true, "/root/vdb/x/",
                     "%productpath%/vdb/x/"},
        LocationCase{"pre%productpath%/lib/", "", true, "/root/lib/", "pre%productpath%/lib/"},
        LocationCase{"/opt/lib/", "", false, "unset", "/opt/lib/"}));

// A slash anywhere disqualifies a name, even the trailing one in "x/", and so do the empty name
// and the two dot entries.
TEST(PlainFileNameTest, OnlyOnePathElementIsPlain) {
  EXPECT_TRUE(IsPlainFileName("lib.so"));
  for (const char* name : {"", ".", "..", "a/b", "/x", "x/"}) EXPECT_FALSE(IsPlainFileName(name));
}

}  // namespace
