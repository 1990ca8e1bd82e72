// A private SDK root for cloud query client tests: the assembled stand-ins linked in
// (with or without the cloud service module), a conf/ folder of its own with the module's
// settings and journal, and the base library up for the whole executable.
#ifndef TESTS_CLOUD_CLOUD_CLIENT_FIXTURE_H_
#define TESTS_CLOUD_CLOUD_CLIENT_FIXTURE_H_

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/config/conf_helper.h"
#include "base/loader/bring_up.h"
#include "base/object/single_instance.h"
#include "base/system/os_calls.h"
#include "standin_access.h"

namespace cloud_testing {

namespace fs = std::filesystem;

inline std::string& Root() {
  static std::string root;
  return root;
}
inline std::string RootLibrary() { return Root() + "libjzsdk.so"; }
inline std::string Conf(const std::string& name) { return Root() + "conf/" + name; }

// The module's time limit in these tests.
constexpr int kProbeTimeoutMs = 1000;

inline std::vector<std::string> JournalLines() {
  std::ifstream in(Conf("cloud_journal.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
inline void ClearJournal() { std::ofstream(Conf("cloud_journal.txt"), std::ios::trunc); }

// The journal lines that begin with `call` and a blank.
inline std::vector<std::string> JournalCalls(const std::string& call) {
  std::vector<std::string> found;
  for (const std::string& line : JournalLines())
    if (line.rfind(call + " ", 0) == 0) found.push_back(line);
  return found;
}

// Writes and loads the library's settings: the cloud query switched on with an interval
// of 1 s, then `values` ("section.key" to value; an empty value leaves the key out).
inline void LoadSettings(std::map<std::string, std::string> values = {}) {
  std::map<std::string, std::string> settings = {{"scan.usecloudquery", "1"},
                                                 {"scan.check_cqonline_interval", "1"}};
  for (const auto& [key, value] : values) settings[key] = value;
  std::map<std::string, std::string> sections;
  for (const auto& [key, value] : settings) {
    if (value.empty()) continue;
    const size_t dot = key.find('.');
    sections[key.substr(0, dot)] += key.substr(dot + 1) + "=" + value + "\n";
  }
  std::ofstream ini(Conf("jzsdk.ini"), std::ios::trunc);
  for (const auto& [section, lines] : sections) ini << "[" << section << "]\n" << lines;
  ini.close();
  Base::single_instance<CJzConfHelper>::instance()->Load(Conf("jzsdk.ini").c_str());
}

// Polls `done` every 10 ms for up to `seconds`; its last answer.
template <class Done>
bool WaitUntil(Done done, int seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

class CloudClientEnvironment : public ::testing::Environment {
 public:
  explicit CloudClientEnvironment(bool with_cloud_service)
      : with_cloud_service_(with_cloud_service) {}
  void SetUp() override {
    char pattern[] = "/tmp/jzsdk_cloud_client_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Root() = std::string(pattern) + "/";
    for (const auto& entry : fs::directory_iterator(testing_support::kSdkRoot)) {
      const std::string name = entry.path().filename().string();
      if (name != "conf" && name != "modules") fs::create_symlink(entry.path(), Root() + name);
    }
    fs::create_directory(Root() + "modules");
    for (const auto& entry : fs::directory_iterator(testing_support::kSdkRoot + "modules")) {
      const std::string name = entry.path().filename().string();
      if (with_cloud_service_ || name != "libmodule_cloudservice.so")
        fs::create_symlink(entry.path(), Root() + "modules/" + name);
    }
    fs::create_directory(Root() + "conf");
    std::ofstream(Conf("cloudquery.cfg.yaml"))
        << "timeout_ms: " << kProbeTimeoutMs << "\njournal: cloud_journal.txt\n";
    // The identifier from a fixed container id, whatever this machine's tables say.
    fs::create_directories(Root() + "system/proc/self");
    std::ofstream(Root() + "system/proc/self/cgroup")
        << "0::/docker/0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\n";
    Base::OsCalls().system_root = Root() + "system";
    testing_support::PretendLibraryIsAt(&RootLibrary);
    ASSERT_EQ(InitBase(), 1);
  }
  void TearDown() override {
    UninitBase();
    Base::OsCalls().system_root.clear();
    std::error_code ignored;
    fs::remove_all(Root(), ignored);
  }

 private:
  const bool with_cloud_service_;
};

}  // namespace cloud_testing

#endif  // TESTS_CLOUD_CLOUD_CLIENT_FIXTURE_H_
