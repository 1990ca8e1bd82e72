// A private SDK root for scan manager tests: the assembled stand-ins linked in, and a
// conf/ folder of its own, so that each test writes the settings and the engine profile
// it needs. The base library is brought up once for the test executable.
#ifndef TESTS_SCAN_SCAN_MGR_FIXTURE_H_
#define TESTS_SCAN_SCAN_MGR_FIXTURE_H_

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "base/config/conf_helper.h"
#include "base/loader/bring_up.h"
#include "base/object/single_instance.h"
#include "jzsdk/jzsdk.h"
#include "scan/manager/jz_scan_mgr.h"
#include "standin_access.h"

namespace scan_mgr_testing {

namespace fs = std::filesystem;

// The standard antivirus test string; the cloud verdicts know its MD5, the local engine
// its bytes.
inline const std::string kEicar =
    "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

inline std::string& Root() {
  static std::string root;
  return root;
}
inline std::string RootLibrary() { return Root() + "libjzsdk.so"; }
inline std::string Conf(const std::string& name) { return Root() + "conf/" + name; }
inline std::string Journal() { return Conf("journal.txt"); }

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::vector<std::string> JournalLines() {
  std::ifstream in(Journal());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// Brings the base library up from the private root and takes it down at the end.
class ScanMgrEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/jzsdk_scan_mgr_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Root() = std::string(pattern) + "/";
    for (const auto& entry : fs::directory_iterator(testing_support::kSdkRoot)) {
      std::string name = entry.path().filename().string();
      if (name == "conf") continue;
      fs::create_symlink(entry.path(), Root() + name);
    }
    fs::create_directory(Root() + "conf");
    for (const char* name : {"signatures.txt", "cloud_verdicts.txt"}) {
      fs::copy_file(testing_support::kSdkRoot + "conf/" + name, Conf(name));
    }
    testing_support::PretendLibraryIsAt(&RootLibrary);
    ASSERT_EQ(InitBase(), 1);
  }
  void TearDown() override {
    UninitBase();
    std::error_code ignored;
    fs::remove_all(Root(), ignored);
  }
};

// One "scanner" element: its attributes and the attributes of its "private" child
// ("" for none, "-" for no private child at all).
struct ScannerEntry {
  std::string attributes;
  std::string private_attributes;
};

inline std::string CloudEntry(const std::string& extra = "") {
  return "id=\"1\" clsid=\"5B0C47E1-2D6A-4F3B-9C11-7E40A2356D01\" name=\"cloud\" "
         "path=\"libmodule_jzscanengbase.so\"" +
         extra;
}
inline std::string LocalEntry(const std::string& extra = "") {
  return "id=\"2\" clsid=\"5B0C47E1-2D6A-4F3B-9C11-7E40A2356D02\" name=\"local\" "
         "path=\"libmodule_jzscanengbase.so\"" +
         extra;
}

// The "filetype" section of the profiles below unless a test gives its own.
inline const std::string kZipArchiveRule =
    "<archive value=\"\" extinclude=\"zip\" extexclude=\"\"/>";

// A profile of `scanners` whose "filetype" element holds `file_types`.
inline void WriteProfile(const std::vector<ScannerEntry>& scanners,
                         const std::string& file_types = kZipArchiveRule) {
  std::ostringstream xml;
  xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<profile>\n  <setting/>\n  <scanners>\n";
  for (const auto& scanner : scanners) {
    xml << "    <scanner " << scanner.attributes << ">";
    if (scanner.private_attributes != "-") {
      xml << "<private " << scanner.private_attributes << "/>";
    }
    xml << "</scanner>\n";
  }
  xml << "  </scanners>\n  <dispatchrules><scan><dispatchrule type=\"file\" "
         "subscribe_scanners=\"1,2\"/></scan></dispatchrules>\n"
         "  <filetype>"
      << file_types << "</filetype>\n</profile>\n";
  WriteFile(Conf("JzEngConf.xml"), xml.str());
}

// Both engines with their definitions and the journal; `delay_ms` slows every scan call
// of the local engine; `file_types` as for WriteProfile.
inline void WriteStandardProfile(int local_delay_ms = 0,
                                 const std::string& file_types = kZipArchiveRule) {
  std::string journal = " journal=\"journal.txt\"";
  std::string delay =
      local_delay_ms > 0 ? " scan_delay_ms=\"" + std::to_string(local_delay_ms) + "\"" : "";
  WriteProfile({{CloudEntry(), "verdicts=\"cloud_verdicts.txt\"" + journal},
                {LocalEntry(), "signatures=\"signatures.txt\"" + journal + delay}},
               file_types);
}

// Loads settings: some keys of the sample configuration, with `overrides` ("handlerthread"
// in [handle], the others in [scan]; a value of "" drops the key). Empties the journal.
inline void LoadSettings(const std::map<std::string, std::string>& overrides = {}) {
  std::map<std::string, std::string> scan = {
      {"use_yak", "1"},           {"usecloudquery", "1"},         {"workerthread", "4"},
      {"max_scantasklimit", "0"}, {"max_batchquery_limit", "15"}, {"need_calchash", "1"},
      {"scan_level", "100"},      {"max_pdf_size", "10"}};
  std::map<std::string, std::string> handle = {{"handlerthread", "4"}};
  for (const auto& entry : overrides) {
    (entry.first == "handlerthread" ? handle : scan)[entry.first] = entry.second;
  }
  std::ostringstream ini;
  for (const auto& section : {std::make_pair("scan", &scan), std::make_pair("handle", &handle)}) {
    ini << "[" << section.first << "]\n";
    for (const auto& entry : *section.second) {
      if (!entry.second.empty()) ini << entry.first << "=" << entry.second << "\n";
    }
  }
  WriteFile(Conf("test.ini"), ini.str());
  std::error_code ignored;
  fs::remove(Journal(), ignored);
  Base::single_instance<CJzConfHelper>::instance()->Load(Conf("test.ini").c_str());
}

inline CJzScanMgr* Manager() { return Base::single_instance<CJzScanMgr>::instance(); }

// Answers of asynchronous requests: path, status and detection of each, and how often
// each request was answered.
class Answers {
 public:
  struct Answer {
    std::string path;
    long status;
    bool detected;
    std::string virus;
  };

  CJzScanMgr::ResultFunc Callback() {
    return [this](IJzResult* result) {
      Answer answer{"", -1, false, ""};
      if (result != nullptr) {
        answer = {result->GetFilePath(), result->GetErrorCode(), result->IsDetected(),
                  result->GetVirusName()};
        result->Release();
      }
      std::lock_guard<std::mutex> lock(mutex_);
      answers_.push_back(answer);
      changed_.notify_all();
    };
  }
  // Waits (at most a minute, so a lost answer fails instead of hanging) for `count`
  // answers; true when they came.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1),
                             [&] { return answers_.size() >= count; });
  }
  std::vector<Answer> Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Answer> answers_;
};

// Status and detection of a synchronous answer, which it releases.
struct SyncAnswer {
  long status;
  bool detected;
  std::string path;
  std::string virus;
};
inline SyncAnswer Take(IJzResult* result) {
  if (result == nullptr) return {-1, false, "", ""};
  SyncAnswer answer{result->GetErrorCode(), result->IsDetected(), result->GetFilePath(),
                    result->GetVirusName()};
  result->Release();
  return answer;
}

}  // namespace scan_mgr_testing

#endif  // TESTS_SCAN_SCAN_MGR_FIXTURE_H_
