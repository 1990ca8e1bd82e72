// The scan pipeline as a host meets it, in an SDK root of the test's own: the build's
// library and stand-ins linked in, a conf/ folder holding copies of the sample files, an
// engine profile whose engines keep a journal and may be slowed down, and configurations
// made from the sample INI. The library takes its root from where it was opened, once per
// process, so each test executable has exactly one such root.
#ifndef TESTS_E2E_PIPELINE_ROOT_H_
#define TESTS_E2E_PIPELINE_ROOT_H_

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "jzsdk_library.h"
#include "temp_sdk_root.h"
#include "test_latch.h"

namespace e2e {

// The standard antivirus test string: the local engine knows its bytes, the cloud verdicts
// its MD5 (with "threat_virus" 1).
inline const std::string kEicar =
    "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
// The byte pattern of the sample signature file and the name it reports.
inline const std::string kSignature = "JZSDK-TEST-SIGNATURE";
inline const std::string kSignatureName = "Test.Pattern.JzsdkSample";

// How the engines of the profile are slowed: milliseconds slept at the start of each scan
// call, and by the local engine's handling calls before their final check of the file's
// name (0: not at all).
struct EngineDelays {
  int cloud_ms = 0;
  int local_ms = 0;
  int local_handle_ms = 0;
};

class PipelineRoot {
 public:
  // The root of this executable, made on first use.
  static PipelineRoot& Get() {
    static PipelineRoot root;
    return root;
  }

  const std::string& path() const { return dir_.path(); }
  JzsdkLibrary& library() { return *library_; }

  // Writes the sample engine profile with both engines journaling into conf/journal.txt
  // and slowed by `delays`; the library reads it at the next Init.
  void WriteProfile(EngineDelays delays = {}) {
    std::string profile = Sample("JzEngConf.xml");
    ASSERT_TRUE(AddPrivateAttributes(&profile, "verdicts=\"cloud_verdicts.txt\"", delays.cloud_ms));
    ASSERT_TRUE(AddPrivateAttributes(&profile, "signatures=\"signatures.txt\"", delays.local_ms,
                                     delays.local_handle_ms));
    dir_.Write("conf/JzEngConf.xml", profile);
  }

  // Writes conf/<name> as the sample INI with the values of `overrides` (keys of the
  // sample) and answers its path.
  std::string WriteConfig(const std::string& name,
                          const std::map<std::string, std::string>& overrides = {}) {
    std::istringstream sample(Sample("jzsdk.ini"));
    std::ostringstream config;
    std::map<std::string, std::string> left = overrides;
    for (std::string line; std::getline(sample, line);) {
      const std::string key = line.substr(0, line.find('='));
      auto found = left.find(key);
      if (line.find('=') != std::string::npos && found != left.end()) {
        line = key + "=" + found->second;
        left.erase(found);
      }
      config << line << "\n";
    }
    for (const auto& entry : left) ADD_FAILURE() << "the sample INI has no key " << entry.first;
    dir_.Write("conf/" + name, config.str());
    return path() + "conf/" + name;
  }

  // A file of the root holding `bytes`; its absolute path.
  std::string WriteSample(const std::string& name, const std::string& bytes) {
    dir_.Write(name, bytes);
    return path() + name;
  }

  void ClearJournal() {
    std::error_code ignored;
    std::filesystem::remove(path() + "conf/journal.txt", ignored);
  }
  std::vector<std::string> JournalLines() const {
    std::istringstream journal(dir_.Read("conf/journal.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(journal, line);) lines.push_back(line);
    return lines;
  }
  // The journal lines that begin with `prefix`, in order.
  std::vector<std::string> JournalLinesStartingWith(const std::string& prefix) const {
    std::vector<std::string> matching;
    for (const std::string& line : JournalLines()) {
      if (line.rfind(prefix, 0) == 0) matching.push_back(line);
    }
    return matching;
  }
  // Waits until `ready` holds for the journal; false when the generous limit passed first.
  // The limit only guards against a hang.
  bool WaitForJournal(const std::function<bool(const std::vector<std::string>&)>& ready) const {
    const auto give_up = std::chrono::steady_clock::now() + testing_support::kGenerousWait;
    while (!ready(JournalLines())) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  PipelineRoot() {
    // Everything of the build's root but its data folders, so that the library opened from
    // here takes this directory as its root.
    for (const auto& entry : std::filesystem::directory_iterator(testing_support::kSdkRoot)) {
      const std::string name = entry.path().filename().string();
      if (name == "conf" || name == "log") continue;
      std::filesystem::create_symlink(entry.path(), path() + name);
    }
    for (const auto& entry :
         std::filesystem::directory_iterator(testing_support::kSdkRoot + "conf")) {
      std::filesystem::copy_file(entry.path(), path() + "conf/" + entry.path().filename().string());
    }
    library_ = std::make_unique<JzsdkLibrary>(path() + "libjzsdk.so");
  }

  std::string Sample(const std::string& name) const {
    std::ifstream file(testing_support::kSdkRoot + "conf/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  // Adds the journal and the delays after the attribute `anchor` of a private element.
  static bool AddPrivateAttributes(std::string* profile, const std::string& anchor, int delay_ms,
                                   int handle_delay_ms = 0) {
    const size_t at = profile->find(anchor);
    if (at == std::string::npos) return false;
    std::string added = " journal=\"journal.txt\"";
    if (delay_ms > 0) added += " scan_delay_ms=\"" + std::to_string(delay_ms) + "\"";
    if (handle_delay_ms > 0)
      added += " handle_delay_ms=\"" + std::to_string(handle_delay_ms) + "\"";
    profile->insert(at + anchor.size(), added);
    return true;
  }

  testing_support::TempSdkRoot dir_;
  std::unique_ptr<JzsdkLibrary> library_;  // opened once the root is complete
};

// A test that brings the scan engine up from the root with a configuration of its own and
// releases it at the end.
class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(lib.Missing(), ""); }
  void TearDown() override {
    lib.SetSDKCallBack(nullptr);
    lib.SetControlState(JZ_CONTROL_SCANNING);
    lib.Release(&kScanEngineId);
  }

  // Writes the profile and a configuration with `overrides`, then takes and initialises the
  // process-wide engine; the journal starts empty.
  void Start(const std::map<std::string, std::string>& overrides = {}, EngineDelays delays = {}) {
    root.WriteProfile(delays);
    const std::string config = root.WriteConfig("test.ini", overrides);
    root.ClearJournal();
    ASSERT_EQ(lib.GetInstance(&kScanEngineId), 0);
    ASSERT_EQ(lib.Init(&kScanEngineId, config.c_str()), 0);
  }

  PipelineRoot& root = PipelineRoot::Get();
  JzsdkLibrary& lib = root.library();
};

}  // namespace e2e

#endif  // TESTS_E2E_PIPELINE_ROOT_H_
