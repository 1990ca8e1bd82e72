// The settings facade: its answers with and without a configuration, the cached flags, and
// loads and releases while other threads read.
#include "base/config/conf_helper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/object/single_instance.h"
#include "base_library_suite.h"
#include "temp_sdk_root.h"

namespace {

using testing_support::TempSdkRoot;

// The tests write small ini files into a temporary root, load them into a CJzConfHelper and
// compare its getters' answers with expected values. Three tables pair a member-function pointer
// with the section, key and default that the getter should use, so one loop covers a whole family
// of getters. Several tests also build their ini text from these tables and then go through the
// same rows again to check the answers. The sentinel declared here is put into an out-parameter
// before a call, so a getter that answers false but still writes is caught.
constexpr int32_t kUntouched = -12345;

class ConfHelperTest : public testing_support::BaseLibrarySuite {
 protected:
  // Writes `content` under `name` and answers its path.
  std::string File(const std::string& name, const std::string& content) {
    dir_.Write("conf/" + name, content);
    // No slash is added between the two parts, so path() has to end with one.
    return dir_.path() + "conf/" + name;
  }
  // Each call writes the same conf/jzsdk.ini, so a second load in one test relies on the new text
  // replacing the old. The expected 0 tells nothing about the text: tests below pass an empty file
  // and one that starts with an empty line, and Load still has to answer 0.
  void LoadText(CJzConfHelper& helper, const std::string& content) {
    EXPECT_EQ(helper.Load(File("jzsdk.ini", content).c_str()), 0);
  }

  // Made anew with the fixture for each test; it outlives the helpers that are local to a test
  // body.
  TempSdkRoot dir_;
};

// Integer getters with their key's section and default (-1: the key is never registered).
struct IntGetter {
  const char* name;
  // Called as (helper.*g.get)(value). The inner parentheses are needed because a call binds
  // tighter than the .* operator.
  bool (CJzConfHelper::*get)(int32_t&) const;
  const char* section;
  const char* key;
  // With -1 the getter has to answer false and leave its argument alone even when the file holds a
  // line for the key. A registered key whose default really is -1 could therefore not be described
  // by this table.
  int default_value;
};

// Rows may be added at any place, since EachGetterReadsItsOwnKey numbers them in table order both
// when it writes the file and when it checks. The section must be one of those listed in
// GettersAnswerDefaultsAndTakeValuesOfOne, or the key is left out of that test's file.
const IntGetter kIntGetters[] = {
    {"GetScanLevel", &CJzConfHelper::GetScanLevel, "scan", "scan_level", 100},
    {"GetMaxPdfSize", &CJzConfHelper::GetMaxPdfSize, "scan", "max_pdf_size", 10},
    {"GetMaxScanTaskLimit", &CJzConfHelper::GetMaxScanTaskLimit, "scan", "max_scantasklimit", 0},
    {"GetMaxBatchQueryLimit", &CJzConfHelper::GetMaxBatchQueryLimit, "scan", "max_batchquery_limit",
     15},
    {"GetPackExtractMaxFileSize", &CJzConfHelper::GetPackExtractMaxFileSize, "scan",
     "pack_extract_maxfilesize", 0},
    {"GetFirstAutoUpdateTimeLimit", &CJzConfHelper::GetFirstAutoUpdateTimeLimit, "update",
     "first_autoupdate_time_limit", 600},
    {"GetAutoUpdateInterval", &CJzConfHelper::GetAutoUpdateInterval, "update",
     "autoupdate_interval", 1800},
    {"GetMaxHandleTaskLimit", &CJzConfHelper::GetMaxHandleTaskLimit, "handle",
     "max_handletasklimit", 0},
    {"GetScanFiles", &CJzConfHelper::GetScanFiles, "scan", "scan_files", -1},
    {"GetMaxUnpackedFileSize", &CJzConfHelper::GetMaxUnpackedFileSize, "scan",
     "max_unpakedfilesize", -1},
    {"GetMaxBatchQueryThread", &CJzConfHelper::GetMaxBatchQueryThread, "scan",
     "max_batchquery_thread", -1},
};

// Switch getters with their key's section and default (-1: never registered).
struct BoolGetter {
  const char* name;
  // There is no out-parameter, so false may mean switched off, not registered or not configured.
  // The tests can tell these apart only by what they wrote to the file.
  bool (CJzConfHelper::*get)() const;
  const char* section;
  const char* key;
  int default_value;
};

// EachGetterReadsItsOwnKey recognises a row by its address, so loops over this table have to take
// references; a copied row would never compare equal.
const BoolGetter kBoolGetters[] = {
    {"IsYakMpeEnabled", &CJzConfHelper::IsYakMpeEnabled, "scan", "use_yak_mpe", 1},
    {"IsYakPuaEnabled", &CJzConfHelper::IsYakPuaEnabled, "scan", "use_yak_pua", 1},
    {"IsYakHeuristicEnabled", &CJzConfHelper::IsYakHeuristicEnabled, "scan", "use_yak_heuristic",
     1},
    {"IsYakSildLoadingEnabled", &CJzConfHelper::IsYakSildLoadingEnabled, "scan",
     "use_yak_sildloading", 1},
    {"IsGetPackageLevels", &CJzConfHelper::IsGetPackageLevels, "scan", "get_package_levels", 0},
    {"IsPackageFoundVirusContinue", &CJzConfHelper::IsPackageFoundVirusContinue, "scan",
     "package_found_virus_continue", 0},
    {"IsPackageScanWithHandle", &CJzConfHelper::IsPackageScanWithHandle, "scan",
     "package_scan_with_handle", 0},
    {"IsRecognizeThreatVirus", &CJzConfHelper::IsRecognizeThreatVirus, "scan",
     "recognize_threat_virus", 0},
    {"IsUseProcessVmReadv", &CJzConfHelper::IsUseProcessVmReadv, "scan", "use_process_vm_readv", 1},
    {"IsPublicUpdate", &CJzConfHelper::IsPublicUpdate, "update", "sdk_is_public_update", 1},
    {"IsUpdateSelf", &CJzConfHelper::IsUpdateSelf, "update", "sdk_update_self", 1},
    {"IsOnlyRepair", &CJzConfHelper::IsOnlyRepair, "handle", "sdk_only_repair", 0},
    {"IsUpdateTestMode", &CJzConfHelper::IsUpdateTestMode, "debug", "update_test_mode", 0},
    {"IsAsPrivateServer", &CJzConfHelper::IsAsPrivateServer, "update", "sdk_as_private_server", -1},
};

// Text getters; a null key means never registered.
struct TextGetter {
  const char* name;
  bool (CJzConfHelper::*get)(std::wstring&) const;
  const char* section;
  // The tests build a std::string from this for unregistered rows too, so it must not be null.
  const char* key;
  // False means that the getter refuses even with a line for its key in the file. The tests do
  // write such lines, to show that the text of an unregistered key is not handed out.
  bool registered;
};

const TextGetter kTextGetters[] = {
    {"GetPrivateUpdate", &CJzConfHelper::GetPrivateUpdate, "update", "sdk_private_update", true},
    {"GetPrivateCloudQueryAddr", &CJzConfHelper::GetPrivateCloudQueryAddr, "scan",
     "private_cloudquery_addr", true},
    {"GetMainUpdateChannel", &CJzConfHelper::GetMainUpdateChannel, "update",
     "sdk_main_update_channal", false},
    {"GetEngineUpdateChannel", &CJzConfHelper::GetEngineUpdateChannel, "update",
     "sdk_engine_update_channal", false},
};

// Every getter answers "not configured", and no out-parameter is written.
void ExpectNotConfigured(const CJzConfHelper& helper, const std::string& why) {
  // 1 is the answer without a configuration, while a loaded one that lacks the key gives 4. The
  // difference lets the tests tell a missing store from a store of defaults.
  EXPECT_EQ(helper.GetWorkerThreadCount(), 1) << why;
  EXPECT_EQ(helper.GetHandlerThreadCount(), 1) << why;
  // Of the switches checked in this function, this is the one expected to be on without a
  // configuration.
  EXPECT_TRUE(helper.IsNeedCalcHash()) << why;
  EXPECT_FALSE(helper.IsYakEngineEnabled()) << why;
  EXPECT_FALSE(helper.IsCloudQueryEnabled()) << why;
  // 104857600 is 100 * 1024 * 1024; the same number is expected after a load.
  EXPECT_EQ(helper.GetFixedSizeLimit(), 104857600) << why;
  for (const IntGetter& g : kIntGetters) {
    // Set afresh for each getter, so a stray write is reported under the name of the getter that
    // made it.
    int32_t value = kUntouched;
    EXPECT_FALSE((helper.*g.get)(value)) << why << ": " << g.name;
    EXPECT_EQ(value, kUntouched) << why << ": " << g.name;
  }
  for (const BoolGetter& g : kBoolGetters) EXPECT_FALSE((helper.*g.get)()) << why << ": " << g.name;
  for (const TextGetter& g : kTextGetters) {
    std::wstring value = L"untouched";
    EXPECT_FALSE((helper.*g.get)(value)) << why << ": " << g.name;
    EXPECT_EQ(value, L"untouched") << why << ": " << g.name;
  }
  int32_t value = kUntouched;
  // GenericGettersFollowTheStore gets an answer for this key after a load, so false here comes
  // from the missing configuration and not from an unknown key.
  EXPECT_FALSE(helper.GetIntValue(L"check_cqonline_interval", value)) << why;
  EXPECT_EQ(value, kUntouched) << why;
  EXPECT_FALSE(helper.GetFlagValue(L"use_yak")) << why;
}

TEST_F(ConfHelperTest, AnswersWithoutAConfiguration) {
  CJzConfHelper helper;
  ExpectNotConfigured(helper, "never loaded");
  // If Release left the store in place, the thread count below would be 8 instead of 1.
  LoadText(helper, "[scan]\nworkerthread=8\n");
  helper.Release();
  ExpectNotConfigured(helper, "released");
}

TEST_F(ConfHelperTest, AFirstInvalidLoadAnswersTheDefaultsButNoEngineFlag) {
  CJzConfHelper helper;
  // The reader stops at the empty first line, so neither the section nor use_yak=1 is read and the
  // load counts as invalid. The store then answers its defaults, 4 threads and level 100, while
  // the three engine flags have never been set by a valid load and answer false.
  LoadText(helper, "\n[scan]\nuse_yak=1\n");
  EXPECT_FALSE(helper.IsYakEngineEnabled());
  EXPECT_FALSE(helper.IsCloudQueryEnabled());
  // A helper that was never loaded answers true here, so even an invalid first load changes this
  // answer.
  EXPECT_FALSE(helper.IsNeedCalcHash());
  EXPECT_EQ(helper.GetWorkerThreadCount(), 4);
  int32_t level = 0;
  EXPECT_TRUE(helper.GetScanLevel(level));
  EXPECT_EQ(level, 100);

  CJzConfHelper missing;
  // A path without a file is expected to act like invalid text: Load answers 0, the flags are off
  // and the store holds defaults.
  EXPECT_EQ(missing.Load((dir_.path() + "conf/absent.ini").c_str()), 0);
  EXPECT_FALSE(missing.IsYakEngineEnabled());
  EXPECT_EQ(missing.GetHandlerThreadCount(), 4);
}

TEST_F(ConfHelperTest, GettersAnswerDefaultsAndTakeValuesOfOne) {
  CJzConfHelper defaults;
  // A lone section header is enough for a valid file, so the answers below come from the defaults
  // alone.
  LoadText(defaults, "[scan]\n");
  for (const IntGetter& g : kIntGetters) {
    int32_t value = kUntouched;
    EXPECT_EQ((defaults.*g.get)(value), g.default_value != -1) << g.name;
    EXPECT_EQ(value, g.default_value != -1 ? g.default_value : kUntouched) << g.name;
  }
  for (const BoolGetter& g : kBoolGetters) {
    EXPECT_EQ((defaults.*g.get)(), g.default_value == 1) << g.name;
  }

  // Only the value 1 turns a switch on; integers are taken as they are.
  for (const char* text : {"1", "0", "2", "-5", "1x"}) {
    std::string file;
    // Going through both tables once per section puts all its keys under a single header. A row
    // with a section that is not in this list would be dropped without notice.
    for (const char* section : {"scan", "update", "handle", "debug"}) {
      file += std::string("[") + section + "]\n";
      for (const BoolGetter& g : kBoolGetters)
        if (std::string(g.section) == section) file += std::string(g.key) + "=" + text + "\n";
      for (const IntGetter& g : kIntGetters)
        if (std::string(g.section) == section) file += std::string(g.key) + "=" + text + "\n";
    }
    CJzConfHelper helper;
    LoadText(helper, file);
    // std::stoi stops at the first character that is not part of the number, so "1x" gives 1, and
    // the configuration is expected to read it the same way.
    const int number = std::stoi(text);
    for (const BoolGetter& g : kBoolGetters) {
      // For "2" the comparison is false, so even a switch whose default is 1 is expected to be
      // off.
      EXPECT_EQ((helper.*g.get)(), g.default_value != -1 && number == 1) << g.name << " = " << text;
    }
    for (const IntGetter& g : kIntGetters) {
      int32_t value = kUntouched;
      EXPECT_EQ((helper.*g.get)(value), g.default_value != -1) << g.name << " = " << text;
      EXPECT_EQ(value, g.default_value != -1 ? number : kUntouched) << g.name << " = " << text;
    }
  }
}

// Writes the sections with their key lines, one header each.
std::string IniText(const std::map<std::string, std::string>& lines_by_section) {
  std::string file;
  // The map yields its sections in sorted order. Each group of lines has to end with a line feed,
  // or the next header would be joined to the last value.
  for (const auto& [section, lines] : lines_by_section) file += "[" + section + "]\n" + lines;
  return file;
}

// Each getter names its own key in its own section: with every key given a value of its
// own, every getter answers its key's value, and a switch is on only for its own key.
TEST_F(ConfHelperTest, EachGetterReadsItsOwnKey) {
  std::map<std::string, std::string> lines;
  // The rows of kIntGetters take 1000 to 1010, the worker count 1011 and the handler count 1012.
  // None of these equals a default, so a getter that fell back to its default would be noticed.
  int number = 1000;
  for (const IntGetter& g : kIntGetters)
    lines[g.section] += std::string(g.key) + "=" + std::to_string(number++) + "\n";
  lines["scan"] += "workerthread=" + std::to_string(number++) + "\n";
  lines["handle"] += "handlerthread=" + std::to_string(number++) + "\n";
  for (const TextGetter& g : kTextGetters)
    lines[g.section] += std::string(g.key) + "=text_of_" + g.key + "\n";
  CJzConfHelper helper;
  LoadText(helper, IniText(lines));
  number = 1000;
  for (const IntGetter& g : kIntGetters) {
    // A number is used up for unregistered rows as well, because the file was numbered that way;
    // skipping them would shift each later expectation.
    const int expected = number++;
    int32_t value = kUntouched;
    EXPECT_EQ((helper.*g.get)(value), g.default_value != -1) << g.name;
    EXPECT_EQ(value, g.default_value != -1 ? expected : kUntouched) << g.name;
  }
  EXPECT_EQ(helper.GetWorkerThreadCount(), number++);
  EXPECT_EQ(helper.GetHandlerThreadCount(), number++);
  for (const TextGetter& g : kTextGetters) {
    const std::string text = std::string("text_of_") + g.key;
    std::wstring value = L"untouched";
    EXPECT_EQ((helper.*g.get)(value), g.registered) << g.name;
    // Widening char by char is enough because the keys are plain ASCII.
    EXPECT_EQ(value, g.registered ? std::wstring(text.begin(), text.end()) : L"untouched")
        << g.name;
  }

  // One load per row, with that switch at 1 and the others at 0. A getter that reads a neighbour's
  // key would answer true in the neighbour's round. In the round of an unregistered switch no
  // getter may answer true, not even its own.
  for (const BoolGetter& on : kBoolGetters) {
    std::map<std::string, std::string> switches;
    for (const BoolGetter& g : kBoolGetters)
      switches[g.section] += std::string(g.key) + (&g == &on ? "=1\n" : "=0\n");
    CJzConfHelper one_on;
    LoadText(one_on, IniText(switches));
    for (const BoolGetter& g : kBoolGetters) {
      EXPECT_EQ((one_on.*g.get)(), &g == &on && g.default_value != -1)
          << g.name << " with " << on.key << " on";
    }
  }
}

TEST_F(ConfHelperTest, TextGettersAnswerRegisteredTextOnly) {
  CJzConfHelper empty;
  LoadText(empty, "[scan]\n");
  std::wstring value = L"untouched";
  // The two registered text keys differ when the file has no line for them: this one answers true
  // and clears the text, the cloud query address answers false and leaves it alone.
  EXPECT_TRUE(empty.GetPrivateUpdate(value));
  EXPECT_EQ(value, L"");
  value = L"untouched";
  EXPECT_FALSE(empty.GetPrivateCloudQueryAddr(value));
  EXPECT_EQ(value, L"untouched");

  std::string file = "[scan]\n";
  for (const TextGetter& g : kTextGetters)
    if (std::string(g.section) == "scan") file += std::string(g.key) + "=text\n";
  file += "[update]\n";
  for (const TextGetter& g : kTextGetters)
    if (std::string(g.section) == "update") file += std::string(g.key) + "=text\n";
  CJzConfHelper helper;
  LoadText(helper, file);
  for (const TextGetter& g : kTextGetters) {
    value = L"untouched";
    EXPECT_EQ((helper.*g.get)(value), g.registered) << g.name;
    EXPECT_EQ(value, g.registered ? L"text" : L"untouched") << g.name;
  }
}

TEST_F(ConfHelperTest, GenericGettersFollowTheStore) {
  CJzConfHelper helper;
  LoadText(helper, "[scan]\ncheck_cqonline_interval=7\nprivate_cloudquery_addr=host\n");
  int32_t value = kUntouched;
  EXPECT_TRUE(helper.GetIntValue(L"check_cqonline_interval", value));
  EXPECT_EQ(value, 7);
  // The file has no line for this key, so 3 is its default.
  EXPECT_TRUE(helper.GetIntValue(L"check_cqonline_count", value));
  EXPECT_EQ(value, 3);
  // A registered key of the other type reads as the store's "no such key" answer.
  EXPECT_TRUE(helper.GetIntValue(L"private_cloudquery_addr", value));
  // value still held 3 from the call before, so -1 shows that the getter wrote the store's answer.
  EXPECT_EQ(value, -1);
  std::wstring text = L"untouched";
  // The same rule the other way round: an integer key asked for as text answers true with empty
  // text.
  EXPECT_TRUE(helper.GetStringValue(L"workerthread", text));
  EXPECT_EQ(text, L"");
  value = kUntouched;
  EXPECT_FALSE(helper.GetIntValue(L"no_such_key", value));
  // A null key is refused like an unknown one, and neither call may write to value.
  EXPECT_FALSE(helper.GetIntValue(nullptr, value));
  EXPECT_EQ(value, kUntouched);
  EXPECT_FALSE(helper.GetBoolValue(L"no_such_key"));
  EXPECT_FALSE(helper.GetFlagValue(L"no_such_key"));
}

// The counts come back just as the file gives them, so a caller can receive 0 or a negative
// number.
TEST_F(ConfHelperTest, ThreadCountsAreNotBounded) {
  for (const char* count : {"0", "-3", "100000"}) {
    CJzConfHelper helper;
    LoadText(helper, std::string("[scan]\nworkerthread=") + count +
                         "\n[handle]\nhandlerthread=" + count + "\n");
    EXPECT_EQ(helper.GetWorkerThreadCount(), std::stoi(count));
    EXPECT_EQ(helper.GetHandlerThreadCount(), std::stoi(count));
  }
}

TEST_F(ConfHelperTest, GetFixedSizeLimitIgnoresTheFile) {
  CJzConfHelper helper;
  LoadText(helper, "[scan]\nmax_pdf_size=1\npack_extract_maxfilesize=1\nfixed_size_limit=1\n");
  EXPECT_EQ(helper.GetFixedSizeLimit(), 104857600);
}

struct FlagCase {
  const char* use_yak;  // null: no line
  const char* usecloudquery;
  const char* need_calchash;
  // Expected answers of IsYakEngineEnabled, IsCloudQueryEnabled and IsNeedCalcHash after one valid
  // load.
  bool yak, cloud, hash;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one the fixture already has.
class ConfHelperFlagTest : public ConfHelperTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(ConfHelperFlagTest, CachesTheEngineFlagsAtLoad) {
  const FlagCase& c = GetParam();
  // The header is written in each case, so the row without any key lines is still a valid file.
  std::string file = "[scan]\n";
  if (c.use_yak != nullptr) file += std::string("use_yak=") + c.use_yak + "\n";
  if (c.usecloudquery != nullptr) file += std::string("usecloudquery=") + c.usecloudquery + "\n";
  if (c.need_calchash != nullptr) file += std::string("need_calchash=") + c.need_calchash + "\n";
  CJzConfHelper helper;
  LoadText(helper, file);
  EXPECT_EQ(helper.IsYakEngineEnabled(), c.yak);
  EXPECT_EQ(helper.IsCloudQueryEnabled(), c.cloud);
  EXPECT_EQ(helper.IsNeedCalcHash(), c.hash);
}

// The rows 0,0,0 and 0,1,0 differ only in the cloud query, yet the second expects the hash flag
// on: cloud queries force hashing whatever need_calchash says. A 2 turns a flag off, while -1 and
// empty text act like a missing line and give the default, on.
INSTANTIATE_TEST_SUITE_P(Files, ConfHelperFlagTest,
                         ::testing::Values(FlagCase{nullptr, nullptr, nullptr, true, true, true},
                                           FlagCase{"0", "0", "0", false, false, false},
                                           FlagCase{"1", "0", "1", true, false, true},
                                           FlagCase{"0", "1", "0", false, true, true},
                                           FlagCase{"2", "2", "2", false, false, false},
                                           FlagCase{"-1", "-1", "-1", true, true, true},
                                           FlagCase{"", "", "", true, true, true}));

TEST_F(ConfHelperTest, AnInvalidLoadKeepsTheFlagsOfTheLastValidOne) {
  CJzConfHelper helper;
  LoadText(helper, "[scan]\nuse_yak=1\nusecloudquery=0\nneed_calchash=0\n");
  helper.Release();
  LoadText(helper, "");
  // On, off, off can come only from the first load: defaults would give three times on, and a
  // first invalid load three times off. So the flags have to outlive both Release and the invalid
  // load.
  EXPECT_TRUE(helper.IsYakEngineEnabled());
  EXPECT_FALSE(helper.IsCloudQueryEnabled());
  EXPECT_FALSE(helper.IsNeedCalcHash());
  // The invalid load still holds a store of defaults.
  EXPECT_EQ(helper.GetWorkerThreadCount(), 4);
  EXPECT_TRUE(helper.IsUseProcessVmReadv());
}

TEST_F(ConfHelperTest, ALoadReplacesTheWholeEarlierConfiguration) {
  CJzConfHelper helper;
  LoadText(helper, "[scan]\nworkerthread=8\nscan_level=5\n");
  LoadText(helper, "[scan]\nworkerthread=6\n");
  EXPECT_EQ(helper.GetWorkerThreadCount(), 6);
  int32_t level = 0;
  EXPECT_TRUE(helper.GetScanLevel(level));
  // The second file does not mention scan_level, so the 5 of the first must be gone; the two loads
  // are not merged.
  EXPECT_EQ(level, 100);
}

TEST_F(ConfHelperTest, TheProcessWideFacadeIsOneObject) {
  CJzConfHelper* helper = Base::single_instance<CJzConfHelper>::instance();
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(Base::single_instance<CJzConfHelper>::instance(), helper);
  helper->Load(File("jzsdk.ini", "[scan]\nworkerthread=8\n").c_str());
  EXPECT_EQ(Base::single_instance<CJzConfHelper>::instance()->GetWorkerThreadCount(), 8);
  // The object outlives this test, so its configuration is released lest later users in the same
  // process find 8 workers.
  helper->Release();
}

// Readers on several threads while the configuration is loaded and released again and
// again: each answer must be one a complete state gives.
TEST_F(ConfHelperTest, ReadersNeverSeeAHalfLoadedOrFreedConfiguration) {
  const std::string valid = File("valid.ini", "[scan]\nworkerthread=8\nscan_level=50\n");
  const std::string invalid = File("invalid.ini", "");
  CJzConfHelper helper;
  constexpr size_t kReaders = 4;
  std::atomic<bool> done{false};
  // Each reader writes only to its own element, and the main thread looks at them after the joins,
  // so plain integers are enough.
  std::vector<int> bad_answers(kReaders, 0);
  std::vector<int> reads(kReaders, 0);
  std::vector<std::thread> readers;
  for (size_t r = 0; r < kReaders; ++r) {
    readers.emplace_back([&helper, &done, &bad_answers, &reads, r] {
      // The body runs before done is looked at, so a reader that starts late still reads once and
      // the check for reads above 0 holds.
      do {
        const int workers = helper.GetWorkerThreadCount();
        // 1 belongs to the released state, 4 to the defaults after the invalid file and 8 to the
        // valid one. Each call is judged by itself, because the state may change between two
        // calls.
        if (workers != 1 && workers != 4 && workers != 8) ++bad_answers[r];
        int32_t level = kUntouched;
        const bool has_level = helper.GetScanLevel(level);
        // With an answer the level is 50 from the valid file or 100 from the defaults; without one
        // the sentinel must still be there.
        if (has_level ? (level != 50 && level != 100) : level != kUntouched) ++bad_answers[r];
        std::wstring text;
        helper.GetPrivateUpdate(text);
        // Neither file sets this text, so it stays empty in each of the states.
        if (!text.empty()) ++bad_answers[r];
        // Both answers are right at some moment, so they are not checked; the calls are there to
        // run alongside the loads and releases.
        helper.IsYakEngineEnabled();
        helper.IsUseProcessVmReadv();
        ++reads[r];
      } while (!done.load());
    });
  }
  for (int round = 0; round < 300; ++round) {
    helper.Load(valid.c_str());
    helper.Load(invalid.c_str());
    helper.Release();
  }
  // Ends on a known state while the readers still run, so the last check of the test can expect 8.
  helper.Load(valid.c_str());
  done = true;
  for (std::thread& reader : readers) reader.join();
  for (size_t r = 0; r < kReaders; ++r) {
    EXPECT_EQ(bad_answers[r], 0) << "reader " << r;
    EXPECT_GT(reads[r], 0) << "reader " << r;
  }
  EXPECT_EQ(helper.GetWorkerThreadCount(), 8);
}

}  // namespace
