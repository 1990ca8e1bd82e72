// The configuration store: registered keys, their defaults and what a file overrides.
#include "base/config/sdk_config.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/config/ini_reader.h"
#include "base_library_suite.h"
#include "hullapi/hullapi_string.h"
#include "standin_access.h"
#include "temp_sdk_root.h"

namespace {

using testing_support::TempSdkRoot;

// Every registered key in registration order; text keys default to "".
struct RegisteredKey {
  const char* section;
  const wchar_t* key;
  // Chooses what the tests expect of a key: a text key answers -1 from GetInt, an integer key
  // answers L"" from GetString while it holds its default.
  bool is_text;
  // Unused for text keys, whose rows hold 0 as a filler.
  int default_value;
};

// The order counts twice: the sample file must list its keys in this order, and a key's position
// gives its test value, from 1000 for use_yak to 1033 for asset_oid. The store is asked by key
// name without a section, so a name must not appear in two rows. No default is -1, which is the
// answer for a key without an integer.
const RegisteredKey kRegisteredKeys[] = {
    {"scan", L"use_yak", false, 1},
    {"scan", L"use_yak_mpe", false, 1},
    {"scan", L"use_yak_pua", false, 1},
    {"scan", L"use_yak_heuristic", false, 1},
    {"scan", L"use_yak_sildloading", false, 1},
    {"scan", L"usecloudquery", false, 1},
    {"scan", L"scan_level", false, 100},
    {"scan", L"max_pdf_size", false, 10},
    {"scan", L"workerthread", false, 4},
    {"scan", L"max_scantasklimit", false, 0},
    {"scan", L"max_batchquery_limit", false, 15},
    {"scan", L"need_calchash", false, 1},
    {"scan", L"private_cloudquery_addr", true, 0},
    {"scan", L"check_cqonline_interval", false, 20},
    {"scan", L"check_cqonline_count", false, 3},
    {"scan", L"get_package_levels", false, 0},
    {"scan", L"package_found_virus_continue", false, 0},
    {"scan", L"package_scan_with_handle", false, 0},
    {"scan", L"recognize_threat_virus", false, 0},
    {"scan", L"use_process_vm_readv", false, 1},
    {"scan", L"pack_extract_maxfilesize", false, 0},
    {"update", L"first_autoupdate_time_limit", false, 600},
    {"update", L"autoupdate_interval", false, 1800},
    {"update", L"sdk_is_public_update", false, 1},
    {"update", L"sdk_update_self", false, 1},
    {"update", L"sdk_private_update", true, 0},
    {"handle", L"handlerthread", false, 4},
    {"handle", L"max_handletasklimit", false, 0},
    {"handle", L"sdk_only_repair", false, 0},
    {"debug", L"update_test_mode", false, 0},
    {"identity", L"identity_a", true, 0},
    {"identity", L"identity_b", true, 0},
    {"identity", L"asset_id", true, 0},
    {"identity", L"asset_oid", true, 0},
};

// These names must stay out of kRegisteredKeys, because the tests expect Has to be false for each
// of them.
const wchar_t* const kNeverRegistered[] = {L"scan_files",
                                           L"max_unpakedfilesize",
                                           L"max_batchquery_thread",
                                           L"sdk_main_update_channal",
                                           L"sdk_engine_update_channal",
                                           L"sdk_as_private_server",
                                           L"sdk_debug_mode"};

std::string Narrow(const wchar_t* text) { return WToUtf8(text); }

// Every key must answer its default; `why` names the store in failure messages.
void ExpectDefaults(const CSdkConfig& config, const std::string& why) {
  // Uses EXPECT throughout, so one wrong key does not hide the others.
  for (const RegisteredKey& k : kRegisteredKeys) {
    EXPECT_TRUE(config.Has(k.key)) << why << ": " << Narrow(k.key);
    if (k.is_text) {
      EXPECT_EQ(config.GetString(k.key), L"") << why << ": " << Narrow(k.key);
      // An unregistered key also answers -1, so only the Has check above tells the two apart.
      EXPECT_EQ(config.GetInt(k.key), -1) << why << ": " << Narrow(k.key);
    } else {
      EXPECT_EQ(config.GetInt(k.key), k.default_value) << why << ": " << Narrow(k.key);
      EXPECT_EQ(config.GetIntAt(k.key), k.default_value) << why << ": " << Narrow(k.key);
      EXPECT_EQ(config.GetString(k.key), L"") << why << ": " << Narrow(k.key);
    }
  }
}

class SdkConfigTest : public testing_support::BaseLibrarySuite {
 protected:
  // Loads `content` as the INI file into `config`.
  bool LoadText(CSdkConfig& config, const std::string& content) {
    // Each call uses the same path, so a test that loads several texts needs a new store for each
    // but no new directory.
    dir_.Write("conf/jzsdk.ini", content);
    return config.Init((dir_.path() + "conf/jzsdk.ini").c_str());
  }

  // GoogleTest builds a new fixture object for each test, so files written by one test are not
  // seen by the next.
  TempSdkRoot dir_;
};

TEST_F(SdkConfigTest, ANewStoreHoldsEveryKeyAtItsDefault) {
  CSdkConfig config;
  ExpectDefaults(config, "new store");
}

TEST_F(SdkConfigTest, FilesThatSetNothingKeepTheDefaults) {
  struct File {
    const char* why;
    std::string content;
    // The answer expected from Init. The defaults must hold either way, so a failed load has to
    // leave the store usable.
    bool valid;
  };
  // An empty line ends the reading, so keys after it count for nothing, and a file with only
  // comments before that point is refused. A bare header or a key without header is enough for
  // success. Section and key names are matched by exact case. A value of -1 means "not set":
  // scan_level=-1 leaves 100.
  const File files[] = {
      {"empty", "", false},
      {"first line empty", "\n[scan]\nworkerthread=8\n", false},
      {"comments only", "# workerthread=8\n; scan\n", false},
      {"keys after the first empty line", "# settings\n\n[scan]\nworkerthread=8\n", false},
      {"empty sections", "[scan]\n[update]\n[handle]\n[debug]\n", true},
      {"keys without header", "workerthread=8\nscan_level=5\n", true},
      {"keys in other sections", "[handle]\nworkerthread=8\n[scan]\nhandlerthread=8\n", true},
      {"names in other case", "[SCAN]\nworkerthread=8\n[scan]\nWorkerThread=8\n", true},
      {"absent, empty or -1", "[scan]\nworkerthread=\nscan_level=-1\nmax_pdf_size= \n", true},
  };
  for (const File& file : files) {
    // A new store for each file, so that a value taken from one case cannot show up in the next.
    CSdkConfig config;
    EXPECT_EQ(LoadText(config, file.content), file.valid) << file.why;
    ExpectDefaults(config, file.why);
  }
  CSdkConfig missing;
  EXPECT_FALSE(missing.Init((dir_.path() + "conf/absent.ini").c_str()));
  ExpectDefaults(missing, "missing file");
}

TEST_F(SdkConfigTest, EveryKeyIsReadFromItsOwnSection) {
  // Each integer key gets 1000 + its position, each text key a text naming it.
  std::ostringstream file;
  // Starts as "", which no row uses, so the first key writes its header too.
  const char* section = "";
  for (size_t i = 0; i < std::size(kRegisteredKeys); ++i) {
    const RegisteredKey& k = kRegisteredKeys[i];
    // The assignment inside the output both prints the new header and remembers it, so a header is
    // written only where the section changes.
    if (std::string(section) != k.section) file << "[" << (section = k.section) << "]\n";
    file << Narrow(k.key) << "=";
    if (k.is_text)
      file << "text of " << Narrow(k.key) << "\n";
    else
      file << 1000 + i << "\n";
  }
  CSdkConfig config;
  ASSERT_TRUE(LoadText(config, file.str()));
  // The values 1000 to 1033 match no default and differ from each other, so a key that was skipped
  // or mixed up with another fails here.
  for (size_t i = 0; i < std::size(kRegisteredKeys); ++i) {
    const RegisteredKey& k = kRegisteredKeys[i];
    if (k.is_text)
      EXPECT_EQ(config.GetString(k.key), L"text of " + std::wstring(k.key));
    else
      EXPECT_EQ(config.GetInt(k.key), int(1000 + i)) << Narrow(k.key);
  }
}

struct IntValueCase {
  const char* text;
  // No case has the text "4", so an expected 4 means that workerthread kept its default.
  int expected;
};

class SdkConfigIntTest : public SdkConfigTest,
                         public ::testing::WithParamInterface<IntValueCase> {};

TEST_P(SdkConfigIntTest, KeepsTheLow32BitsOfTheNumberOrTheDefault) {
  CSdkConfig config;
  ASSERT_TRUE(LoadText(config, std::string("[scan]\nworkerthread=") + GetParam().text + "\n"));
  EXPECT_EQ(config.GetInt(L"workerthread"), GetParam().expected) << GetParam().text;
}

// 4294967296 is 2^32, whose low 32 bits are 0. 2147483648 sets only the top bit, giving INT_MIN.
// 4294967295 and -4294967297 both reduce to -1, which counts as "not set" and leaves 4. Numbers
// too large for 64 bits leave the default as well, whatever their sign. Of "12abc" the leading
// digits are used, while "yes" has none.
INSTANTIATE_TEST_SUITE_P(
    Values, SdkConfigIntTest,
    ::testing::Values(IntValueCase{"8", 8}, IntValueCase{"0", 0}, IntValueCase{"-5", -5},
                      IntValueCase{"-1", 4}, IntValueCase{"", 4}, IntValueCase{"12abc", 12},
                      IntValueCase{"yes", 4}, IntValueCase{"4294967295", 4},
                      IntValueCase{"4294967296", 0}, IntValueCase{"2147483648", INT_MIN},
                      IntValueCase{"-2147483648", INT_MIN}, IntValueCase{"-4294967297", 4},
                      IntValueCase{"99999999999999999999", 4},
                      IntValueCase{"-99999999999999999999", 4}));

TEST_F(SdkConfigTest, TextValuesAreConvertedFromUtf8) {
  CSdkConfig config;
  // Blanks around the equals sign and at the line's end are dropped, while the colon stays part of
  // the value. The bytes E4 B8 AD encode U+4E2D and E6 96 87 encode U+6587.
  ASSERT_TRUE(LoadText(config,
                       "[scan]\nprivate_cloudquery_addr = cq.example:8443 \n"
                       "[update]\nsdk_private_update=\xE4\xB8\xAD\xE6\x96\x87\n"));
  EXPECT_EQ(config.GetString(L"private_cloudquery_addr"), L"cq.example:8443");
  EXPECT_EQ(config.GetString(L"sdk_private_update"), L"\u4e2d\u6587");
}

TEST_F(SdkConfigTest, TextThatIsNotUtf8KeepsTheDefault) {
  CSdkConfig config;
  // C3 opens a two-byte sequence, but the line ends before the second byte. Only this value is
  // dropped; the load itself still succeeds.
  ASSERT_TRUE(LoadText(config, "[update]\nsdk_private_update=\xC3\n"));
  EXPECT_EQ(config.GetString(L"sdk_private_update"), L"");
}

TEST_F(SdkConfigTest, UnregisteredKeysAreNeverReported) {
  std::string file = "[scan]\n";
  for (const wchar_t* key : kNeverRegistered) file += Narrow(key) + "=1\n";
  // The names are set in more than one section, so their absence cannot come from standing in the
  // wrong one.
  file += "[update]\n";
  for (const wchar_t* key : kNeverRegistered) file += Narrow(key) + "=1\n";
  file += "[debug]\nsdk_debug_mode=1\n";
  CSdkConfig config;
  ASSERT_TRUE(LoadText(config, file));
  for (const wchar_t* key : kNeverRegistered) {
    EXPECT_FALSE(config.Has(key)) << Narrow(key);
    EXPECT_EQ(config.GetInt(key), -1) << Narrow(key);
    EXPECT_EQ(config.GetIntAt(key), -1) << Narrow(key);
    EXPECT_EQ(config.GetString(key), L"") << Narrow(key);
  }
  // A null key is answered like an unregistered one.
  EXPECT_FALSE(config.Has(nullptr));
  EXPECT_EQ(config.GetInt(nullptr), -1);
  EXPECT_EQ(config.GetString(nullptr), L"");
}

// The sample file shipped in the SDK root.
std::string SampleIniPath() { return testing_support::kSdkRoot + "conf/jzsdk.ini"; }

TEST_F(SdkConfigTest, TheSampleFileLoadsWithEveryKeyAtItsDefault) {
  // Checked apart from Init, so a file that cannot be opened is not mistaken for one that Init
  // refuses.
  ASSERT_TRUE(std::ifstream(SampleIniPath()).good()) << SampleIniPath();
  CSdkConfig config;
  ASSERT_TRUE(config.Init(SampleIniPath().c_str()));
  ExpectDefaults(config, "sample");
}

TEST_F(SdkConfigTest, TheSampleFileListsEveryKeyInRegistrationOrder) {
  // Binary mode keeps line ends untranslated, so the search for '\r' below sees the real bytes.
  std::ifstream file(SampleIniPath(), std::ios::binary);
  ASSERT_TRUE(file.good()) << SampleIniPath();
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Must stop the test here, since back() on an empty string is undefined.
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(content.back(), '\n');
  // An empty line would cut off the keys after it, and the test above would not notice, because
  // those keys would still answer the same defaults.
  EXPECT_EQ(content.find("\n\n"), std::string::npos);
  EXPECT_EQ(content.find('\r'), std::string::npos);

  // The key lines, with the section each stands in, as the file orders them.
  std::vector<std::string> found;
  std::istringstream lines(content);
  std::string line;
  std::string section;
  while (std::getline(lines, line)) {
    // Only '#' lines are skipped; any other line that is not a header is collected and must match
    // a row.
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // For "[scan]" the bracket is found at 5, so 4 characters are taken from position 1.
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    found.push_back(section + "/" + line);
  }
  std::vector<std::string> expected;
  for (const RegisteredKey& k : kRegisteredKeys) {
    // Gives "scan/scan_level=100" for an integer key and "scan/private_cloudquery_addr=" for a
    // text key.
    expected.push_back(std::string(k.section) + "/" + Narrow(k.key) + "=" +
                       (k.is_text ? std::string() : std::to_string(k.default_value)));
  }
  EXPECT_EQ(found, expected);
}

}  // namespace
