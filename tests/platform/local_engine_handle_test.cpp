// Handling by the local engine of "module.jzscanengbase": repair by cutting out "cut"
// patterns, deletion otherwise, and the checks that keep it from changing any file but the
// one the result describes.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/bags/common_bundle.h"
#include "engine_test_support.h"
#include "jz_item_keys.h"
#include "openssl_hex_digest.h"
#include "zip_writer.h"

namespace engine_test {
namespace {

// Plants marked files and archives in a scratch directory, lets the local engine handle them, and
// checks what is left on disk. ScannedItem writes and scans a file and stores its digests, so that
// handling by result has something to compare the file with. Handling by path needs no earlier
// scan, because the engine scans the file itself. Handle sets both modes on a borrowed instance
// and returns 1 when the item is settled or 2 when it is refused or fails. The tests confirm the
// answer through file bytes, the members' answers and the newest journal line.
const char kSignatures[] =
    "cut 4a5a53444b2d544553542d52455041495241424c45 Test.Repairable.JzsdkSample\n"
    "hex 4a5a53444b2d544553542d54524f4a414e Trojan.Test.JzsdkSample\n";
const std::string kRepairable = "JZSDK-TEST-REPAIRABLE";
const std::string kTrojan = "JZSDK-TEST-TROJAN";

using testing_support::OpenSslHexDigest;

bool Exists(const std::string& path) {
  // The word struct is needed because stat is also a function. lstat does not follow a symlink, so
  // a link counts as existing even when its target is gone.
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

class LocalHandleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_ = NewInitialisedEngine(CLSID_JzLocalEngine,
                                   "signatures=\"" + WriteFile("signatures.txt", kSignatures) +
                                       "\" journal=\"" + ScratchPath("journal.txt") + "\"");
  }

  // A path item over a new file holding `bytes`, scanned as a scan leaves it: the engine's
  // report and, when `digests`, the file's MD5 and SHA1 in its basic information.
  _nrx_smart_ptr_t<IJZScanItem> ScannedItem(const std::string& name, const std::string& bytes,
                                            bool digests = true) {
    _nrx_smart_ptr_t<IJZScanItem> item = NewPathItem(WriteFile(name, bytes));
    Fake(item.Get())->Record();
    EXPECT_EQ(ScanWith(engine_, {item.Get()}), NRX_S_OK);
    if (digests) {
      _nrx_smart_ptr_t<IASBundle> basic;
      item->GetBasicInfo(basic.ReleaseAndGetAddressOf());
      // The digests are computed from the bytes in memory, not read back from disk. They keep
      // describing the scanned content after a test swaps the file.
      basic->SetWString(item_keys::kFileMd5, OpenSslHexDigest(EVP_md5(), bytes).c_str());
      basic->SetWString(item_keys::kFileSha1, OpenSslHexDigest(EVP_sha1(), bytes).c_str());
    }
    return item;
  }
  // The engine's answer to handling `item` with the properties the handling tasks set.
  int32_t Handle(IJZScanItem* item, bool by_path = false, bool only_repair = false) {
    Borrowed instance(engine_);
    // Both properties are written at each call, with L"0" for off, and on the same instance that
    // then handles the item. Handle(item, false, true) sets only-repair to L"1" and by-path to
    // L"0".
    instance->SetProperty(JZ_PROP_ONLY_REPAIR, only_repair ? L"1" : L"0");
    instance->SetProperty(JZ_PROP_HANDLE_BY_PATH, by_path ? L"1" : L"0");
    IJZScanItem* items[] = {item};
    return instance->Handle(items, 1);
  }
  // Each member's handling answer as the engine told the item, "name=ret".
  static std::vector<std::string> MemberAnswers(IJZScanItem* item) {
    std::vector<std::string> answers;
    for (const auto& bag : Fake(item)->member_answers()) {
      const std::wstring name = Text(bag.Get(), item_keys::kFileName);
      // Gives for example "trojan.txt=-4". Names are narrowed character by character, so they have
      // to be ASCII.
      answers.push_back(std::string(name.begin(), name.end()) + "=" +
                        std::to_string(Number(bag.Get(), item_keys::kSubstreamHandleRet)));
    }
    return answers;
  }
  // A scanned item over a new archive of `members`.
  _nrx_smart_ptr_t<IJZScanItem> ScannedArchive(const std::string& name,
                                               const std::vector<Member>& members) {
    EXPECT_TRUE(WriteZip(ScratchPath(name), members));
    // The finished archive is read back and handed on as plain bytes. ScannedItem writes them
    // under the same name again, so the digests match the archive on disk.
    return ScannedItem(name, ReadFile(name));
  }
  // Returns the journal's handling lines, oldest first, without their prefix. Lines that start
  // otherwise are skipped, so back() is the outcome of the latest handling.
  std::vector<std::string> HandleLines() {
    std::vector<std::string> found;
    for (const std::string& line : Lines(ReadFile("journal.txt"))) {
      // rfind from position 0 matches at the start of the line alone. The prefix has 13
      // characters, so "local handle /tmp/cut repaired" becomes "/tmp/cut repaired".
      if (line.rfind("local handle ", 0) == 0) found.push_back(line.substr(13));
    }
    return found;
  }

  IJzScanner* engine_ = nullptr;
};

// The aside files of the scratch directory.
std::vector<std::string> AsideFiles(const std::string& directory) {
  std::vector<std::string> names;
  // Subdirectories are not entered, and the order of the names is unspecified. The callers ask
  // only whether the list is empty.
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".jzsdk-") != std::string::npos) names.push_back(name);
  }
  return names;
}

// A file with nothing but cut patterns is repaired by removing each occurrence: "head ", pattern,
// " tail ", pattern leaves "head  tail " with two spaces in the middle. One other detection is
// enough for deletion, even beside a cut pattern. Under only-repair such a file is refused and
// keeps its bytes.
TEST_F(LocalHandleTest, ByResultRepairsCutPatternsAndDeletesOtherDetections) {
  struct Case {
    std::string name;
    std::string bytes;
    bool only_repair;
    // 1 when the file was repaired or deleted, 2 when it was left alone.
    int32_t answer;
    std::string left;  // the file's bytes afterwards; "-" for no file
    // The text that follows the path in the journal line.
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"cut", "head " + kRepairable + " tail " + kRepairable, false, 1, "head  tail ", "repaired"},
      {"trojan", "x" + kTrojan + "y", false, 1, "-", "deleted"},
      {"both", kRepairable + kTrojan, false, 1, "-", "deleted"},
      {"kept", "x" + kTrojan, true, 2, "x" + kTrojan, "refused only repair"},
      {"cut-only-repair", "a" + kRepairable, true, 1, "a", "repaired"},
  };
  for (const Case& c : cases) {
    _nrx_smart_ptr_t<IJZScanItem> item = ScannedItem(c.name, c.bytes);
    EXPECT_EQ(Handle(item.Get(), false, c.only_repair), c.answer) << c.name;
    const std::string path = ScratchPath(c.name);
    if (c.left == "-") {
      EXPECT_FALSE(Exists(path)) << c.name;
    } else {
      EXPECT_EQ(ReadFile(c.name), c.left) << c.name;
    }
    // All cases share one journal, so the last line belongs to the case just handled.
    EXPECT_EQ(HandleLines().back(), path + " " + c.outcome);
  }
  // No aside file stayed behind.
  EXPECT_TRUE(AsideFiles(ScratchPath("")).empty());
}

// Handling by result must prove that the name still leads to the scanned file. Each of the three
// cases breaks that proof in another way, and each must leave all bytes as they are, with its own
// reason in the journal.
TEST_F(LocalHandleTest, ByResultRefusesAFileThatIsNotTheOneScanned) {
  const std::string bytes = "x" + kTrojan;
  // Hashing was off: the result carries no digests.
  _nrx_smart_ptr_t<IJZScanItem> undigested = ScannedItem("undigested", bytes, false);
  EXPECT_EQ(Handle(undigested.Get()), 2);
  EXPECT_EQ(ReadFile("undigested"), bytes);

  // Replaced by another file of other bytes.
  _nrx_smart_ptr_t<IJZScanItem> replaced = ScannedItem("replaced", bytes);
  // The scanned file had 18 bytes and this one has 19, so the journal names the size as the
  // reason.
  WriteFile("replaced", "y" + kTrojan + "z");
  EXPECT_EQ(Handle(replaced.Get()), 2);
  EXPECT_EQ(ReadFile("replaced"), "y" + kTrojan + "z");

  // Replaced by a symlink to an identical file elsewhere: the digests alone would pass.
  _nrx_smart_ptr_t<IJZScanItem> linked = ScannedItem("linked", bytes);
  const std::string elsewhere = WriteFile("elsewhere", bytes);
  // symlink fails when the name is taken, so the scanned file has to go first.
  ASSERT_EQ(unlink(ScratchPath("linked").c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), ScratchPath("linked").c_str()), 0);
  EXPECT_EQ(Handle(linked.Get()), 2);
  EXPECT_EQ(ReadFile("elsewhere"), bytes);
  // The whole journal is compared, so the reasons must appear in the order of the three Handle
  // calls and with no further handling line.
  EXPECT_EQ(HandleLines(),
            (std::vector<std::string>{ScratchPath("undigested") + " refused no digests",
                                      ScratchPath("replaced") + " refused size changed",
                                      ScratchPath("linked") + " refused not opened"}));
}

// These items are not scanned beforehand and carry no digests, so the detection checked below must
// come from Handle itself. A clean file is answered with 1 as well: there was nothing to do, and
// neither a change nor a result follows.
TEST_F(LocalHandleTest, ByPathScansTheOpenedFileReportsAndHandlesIt) {
  _nrx_smart_ptr_t<IJZScanItem> cut = NewPathItem(WriteFile("cut", "a" + kRepairable + "b"));
  Fake(cut.Get())->Record();
  EXPECT_EQ(Handle(cut.Get(), true), 1);
  EXPECT_EQ(ReadFile("cut"), "ab");
  ExpectDetection(Fake(cut.Get())->scan_result(), L"Test.Repairable.JzsdkSample", 2, 0);

  _nrx_smart_ptr_t<IJZScanItem> clean = NewPathItem(WriteFile("clean", "nothing here"));
  Fake(clean.Get())->Record();
  EXPECT_EQ(Handle(clean.Get(), true), 1);
  EXPECT_EQ(ReadFile("clean"), "nothing here");
  EXPECT_EQ(Fake(clean.Get())->scan_result(), nullptr);
}

TEST_F(LocalHandleTest, NameThatIsNotUtf8IsOpenedByItsOwnBytes) {
  // The byte 0xff cannot occur in valid UTF-8, so an ordinary conversion of this name to wide text
  // would fail or change it.
  const std::string odd = WriteFile("odd\xff", kTrojan);
  // The wide form of such a name carries the byte as U+DCFF.
  std::wstring wide(odd.begin(), odd.end() - 1);
  wide += wchar_t{0xDCFF};
  _nrx_smart_ptr_t<IJzFileContent> content;
  ASSERT_EQ(MakeObject<FakeContent>(content, JZ_CONTENT_PATH, wide, std::string(), nullptr),
            NRX_S_OK);
  _nrx_smart_ptr_t<IJZScanItem> item;
  ASSERT_EQ(MakeObject<CFakeScanItem>(item, std::move(content), MakeASBundle()), NRX_S_OK);
  Fake(item.Get())->Record();
  EXPECT_EQ(Handle(item.Get(), true), 1);
  // The file can only be gone if the engine turned the wide name back into the original bytes.
  EXPECT_FALSE(Exists(odd));
}

// A buffer has no file behind it, and a directory is no regular file even when given by path. Both
// are refused with 2, and the directory stays.
TEST_F(LocalHandleTest, NothingButAFileIsHandled) {
  _nrx_smart_ptr_t<IJZScanItem> buffer = NewItem(ContentKind::kBuffer, kTrojan);
  EXPECT_EQ(Handle(buffer.Get()), 2);
  const std::string directory = ScratchPath("directory");
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  _nrx_smart_ptr_t<IJZScanItem> folder = NewPathItem(directory);
  EXPECT_EQ(Handle(folder.Get(), true), 2);
  EXPECT_TRUE(Exists(directory));
}

TEST_F(LocalHandleTest, RepairedFileKeepsItsModeWhateverTheUmask) {
  // With this umask a file created as 0666 would end up as 0644, so the mode has to be restored
  // explicitly after the repair. The modes 04750 and 02750 add the set-user-ID and set-group-ID
  // bits.
  const mode_t saved_umask = umask(022);
  for (const mode_t mode : {mode_t{0666}, mode_t{0750}, mode_t{04750}, mode_t{02750}}) {
    const std::string name = "mode-" + std::to_string(mode);
    _nrx_smart_ptr_t<IJZScanItem> item = ScannedItem(name, "a" + kRepairable + "b");
    ASSERT_EQ(chmod(ScratchPath(name).c_str(), mode), 0);
    EXPECT_EQ(Handle(item.Get()), 1) << std::oct << mode;
    EXPECT_EQ(ReadFile(name), "ab");
    struct stat status {};
    ASSERT_EQ(stat(ScratchPath(name).c_str(), &status), 0);
    // The mask keeps the permission, set-ID and sticky bits and drops the file type that st_mode
    // also holds.
    EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
  }
  umask(saved_umask);
}

TEST_F(LocalHandleTest, FileWithA250ByteNameIsRepaired) {
  // Within NAME_MAX, with no room left for a suffix beside the whole name.
  const std::string name = std::string(246, 'n') + ".txt";
  _nrx_smart_ptr_t<IJZScanItem> item = ScannedItem(name, "a" + kRepairable + "b");
  EXPECT_EQ(Handle(item.Get()), 1);
  EXPECT_EQ(ReadFile(name), "ab");
  EXPECT_EQ(HandleLines().back(), ScratchPath(name) + " repaired");
  EXPECT_TRUE(AsideFiles(ScratchPath("")).empty());
}

const std::vector<Member> kMixedArchive = {
    {"clean.txt", "nothing here"},
    {"repairable.txt", "keep " + kRepairable + "this"},
    {"trojan.txt", "bad " + kTrojan},
};

TEST_F(LocalHandleTest, ArchiveLosesInfectedMembersAndRepairsCutOnesInPlace) {
  for (bool by_path : {false, true}) {
    // The archive is built anew for each mode, since the first handling has already rewritten it.
    _nrx_smart_ptr_t<IJZScanItem> item = ScannedArchive("mixed.zip", kMixedArchive);
    Fake(item.Get())->Record();
    EXPECT_EQ(Handle(item.Get(), by_path), 1) << by_path;
    EXPECT_EQ(ReadZip(ScratchPath("mixed.zip")),
              (std::vector<std::pair<std::string, std::string>>{{"clean.txt", "nothing here"},
                                                                {"repairable.txt", "keep this"}}));
    // Repair and removal both answer 0 for their member. The clean member gets no answer at all.
    EXPECT_EQ(MemberAnswers(item.Get()),
              (std::vector<std::string>{"repairable.txt=0", "trojan.txt=0"}));
    EXPECT_EQ(HandleLines().back(), ScratchPath("mixed.zip") + " repaired");
  }
}

// The archive is still rewritten for the member that can be repaired. The answer is nevertheless
// 2, because trojan.txt stays inside, and -4 tells this for the member. An answer of 2 therefore
// does not mean that an archive is unchanged.
TEST_F(LocalHandleTest, ArchiveUnderOnlyRepairKeepsWhatOnlyDeletionWouldCure) {
  _nrx_smart_ptr_t<IJZScanItem> item = ScannedArchive("mixed.zip", kMixedArchive);
  EXPECT_EQ(Handle(item.Get(), false, true), 2);
  EXPECT_EQ(ReadZip(ScratchPath("mixed.zip")),
            (std::vector<std::pair<std::string, std::string>>{{"clean.txt", "nothing here"},
                                                              {"repairable.txt", "keep this"},
                                                              {"trojan.txt", "bad " + kTrojan}}));
  EXPECT_EQ(MemberAnswers(item.Get()),
            (std::vector<std::string>{"repairable.txt=0", "trojan.txt=-4"}));
}

// Once trojan.txt is removed, just the directory entry is left. That counts as empty, so the file
// is deleted instead of being rewritten.
TEST_F(LocalHandleTest, ArchiveLeftEmptyIsDeleted) {
  _nrx_smart_ptr_t<IJZScanItem> item =
      ScannedArchive("single.zip", {{"dir/", ""}, {"trojan.txt", kTrojan}});
  EXPECT_EQ(Handle(item.Get()), 1);
  EXPECT_FALSE(Exists(ScratchPath("single.zip")));
  EXPECT_EQ(HandleLines().back(), ScratchPath("single.zip") + " deleted");
}

TEST_F(LocalHandleTest, DetectedArchiveWithNoMemberToRewriteIsDeletedAsAWhole) {
  // Detected by the cloud engine alone: no member is found here.
  const std::vector<Member> clean = {{"a.txt", "nothing here"}, {"b.txt", "nor here"}};
  // An encrypted member cannot be read, so the archive cannot be rewritten.
  const std::vector<Member> locked = {{"secret.bin", "locked", ZIP_CM_DEFLATE, true},
                                      {"trojan.txt", "bad " + kTrojan}};
  struct Case {
    std::string name;
    bool only_repair;
    int32_t answer;
    // Whether the archive is still there afterwards, and then with the same bytes.
    bool kept;
    std::string outcome;
    // The expected member answers. The list is empty for other.zip, where the local engine finds
    // no infected member.
    std::vector<std::string> members;
  };
  const std::vector<Case> cases = {
      {"other.zip", false, 1, false, "deleted", {}},
      {"other.zip", true, 2, true, "refused only repair", {}},
      {"locked.zip", false, 1, false, "deleted", {"trojan.txt=0"}},
      {"locked.zip", true, 2, true, "refused only repair", {"trojan.txt=-4"}},
  };
  for (const Case& c : cases) {
    const bool other = c.name == "other.zip";
    // Written again for each case, because the case before may have deleted it.
    ASSERT_TRUE(WriteZip(ScratchPath(c.name), other ? clean : locked));
    const std::string bytes = ReadFile(c.name);
    _nrx_smart_ptr_t<IJZScanItem> item = ScannedItem(c.name, bytes);
    // The local scan found nothing in this archive. The added cloud result is what makes it a
    // detected item that has to be handled.
    if (other) {
      _nrx_smart_ptr_t<IASBundle> verdict = MakeASBundle();
      verdict->SetInt32(item_keys::kRiskOrder, 1);
      item->AddScannerResult(JZ_ENGINE_ID_CLOUD, verdict.Get());
    }
    EXPECT_EQ(Handle(item.Get(), false, c.only_repair), c.answer) << c.name << c.only_repair;
    EXPECT_EQ(Exists(ScratchPath(c.name)), c.kept) << c.name << c.only_repair;
    if (c.kept) {
      EXPECT_EQ(ReadFile(c.name), bytes);
    }
    EXPECT_EQ(MemberAnswers(item.Get()), c.members) << c.name << c.only_repair;
    EXPECT_EQ(HandleLines().back(), ScratchPath(c.name) + " " + c.outcome);
  }
}

TEST_F(LocalHandleTest, ByPathArchiveIsReportedAsAScanWouldReportIt) {
  EXPECT_TRUE(WriteZip(ScratchPath("path.zip"), kMixedArchive));
  _nrx_smart_ptr_t<IJZScanItem> item = NewPathItem(ScratchPath("path.zip"));
  Fake(item.Get())->Record();
  EXPECT_EQ(Handle(item.Get(), true), 1);
  _nrx_smart_ptr_t<IASBundle> basic;
  item->GetBasicInfo(basic.ReleaseAndGetAddressOf());
  EXPECT_EQ(Number(basic.Get(), item_keys::kFileClassSdk), 1);
  std::vector<std::wstring> members;
  for (const auto& report : Fake(item.Get())->reports()) {
    // The archive's own report does not carry 1 here and is left out, so just the members' names
    // are collected, in archive order.
    if (Number(report.bag.Get(), item_keys::kIsSubstreamVirus) == 1) {
      members.push_back(Text(report.bag.Get(), item_keys::kFileName));
    }
  }
  EXPECT_EQ(members, (std::vector<std::wstring>{L"repairable.txt", L"trojan.txt"}));
  // The archive takes the detection of its first infected member, repairable.txt, just as in a
  // plain scan.
  ExpectDetection(Fake(item.Get())->scan_result(), L"Test.Repairable.JzsdkSample", 2, 0);
}

TEST_F(LocalHandleTest, NameSwappedBeforeTheFinalCheckIsRefusedAndNothingIsLeft) {
  // A generous delay: the swap below follows the aside file's creation at once.
  engine_ =
      NewInitialisedEngine(CLSID_JzLocalEngine, "signatures=\"" + ScratchPath("signatures.txt") +
                                                    "\" handle_delay_ms=\"3000\" journal=\"" +
                                                    ScratchPath("journal.txt") + "\"");
  ASSERT_NE(engine_, nullptr);
  const std::string bytes = "a" + kRepairable;
  _nrx_smart_ptr_t<IJZScanItem> item = ScannedItem("swapped", bytes);
  // The repair writes its aside file, then waits before its final check: the name is
  // swapped while it waits.
  std::thread swapper([&] {
    while (AsideFiles(ScratchPath("")).empty()) std::this_thread::yield();
    // Renaming keeps the scanned file alive under another name, so the test can later show that it
    // was not touched. The old name then leads to a new file.
    std::filesystem::rename(ScratchPath("swapped"), ScratchPath("moved"));
    WriteFile("swapped", "other bytes");
  });
  const int32_t answer = Handle(item.Get());
  // The files are read after the swap is complete. A std::thread that is still joinable when
  // destroyed would also end the program.
  swapper.join();
  EXPECT_EQ(answer, 2);
  EXPECT_EQ(ReadFile("moved"), bytes);
  EXPECT_EQ(ReadFile("swapped"), "other bytes");
  EXPECT_TRUE(AsideFiles(ScratchPath("")).empty());
  EXPECT_EQ(HandleLines().back(), ScratchPath("swapped") + " refused name changed");
}

TEST_F(LocalHandleTest, ArchiveThatCannotBeWrittenAsideStaysUntouched) {
  // Incompressible clean bytes, stored, make the new archive larger than the file-size
  // limit set below.
  std::mt19937 random(7);
  std::string noise(256 << 10, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  _nrx_smart_ptr_t<IJZScanItem> item =
      ScannedArchive("large.zip", {{"noise.bin", noise, ZIP_CM_STORE}, {"trojan.txt", kTrojan}});
  const std::string before = ReadFile("large.zip");
  Fake(item.Get())->Record();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Just the soft limit is lowered, to 65536 bytes. The hard limit stays, because a process
  // without privileges could not raise it again.
  const rlimit small{64 << 10, saved.rlim_max};
  // Passing the limit raises SIGXFSZ, which by default ends the process. When it is ignored, the
  // write fails with an error that the engine can answer. It must be ignored before the limit
  // applies.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int32_t answer = Handle(item.Get());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(answer, 2);
  EXPECT_EQ(ReadFile("large.zip"), before);
  // The member could have been removed, but the new archive could not be written. This is told as
  // -3, unlike the -4 of a member kept under only-repair.
  EXPECT_EQ(MemberAnswers(item.Get()), (std::vector<std::string>{"trojan.txt=-3"}));
  EXPECT_TRUE(AsideFiles(ScratchPath("")).empty());
}

}  // namespace
}  // namespace engine_test
