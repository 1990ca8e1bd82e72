// Asynchronous answers of libjzsdk.so around the control state: a stop followed by a state
// other than 1 is ended by the next file or memory request, process requests are refused
// with status 5 while stopped, and every asynchronous answer is logged exactly once.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pipeline_root.h"
#include "scan_answers.h"
#include "scan_entries.h"

namespace {

using e2e::Answer;
using e2e::AsyncRequests;
using e2e::AwaitOne;

const std::string kClean = "nothing to see here";

// The asynchronous entries of the shared table.
std::vector<const e2e::Entry*> AsyncEntries() {
  std::vector<const e2e::Entry*> entries;
  for (const e2e::Entry& entry : e2e::Entries()) {
    if (std::string(entry.name).rfind("ASync", 0) == 0) entries.push_back(&entry);
  }
  return entries;
}

Answer ScanProcess(e2e::JzsdkLibrary& lib) {
  IJzScanInfo request{JZ_SCAN_PROCESS, 0, {nullptr}, 1};
  return AwaitOne(
      [&](AsyncRequests& r) { lib.ASyncScanStream(&request, AsyncRequests::Deliver, r.User(0)); });
}

class PipelineAsyncAnswersTest : public e2e::PipelineTest {
 protected:
  // How many lines of the library's log so far contain `needle`.
  int LogLinesWith(const std::string& needle) const {
    std::ifstream file(root.path() + "log/module.jzsdk.log", std::ios::binary);
    int count = 0;
    for (std::string line; std::getline(file, line);) count += line.find(needle) != line.npos;
    return count;
  }
};

// States 0 and 3 change nothing in the pipeline, so the monitor a stop halted stays halted
// until a request restarts it; without the restart every later request would answer 5.
TEST_F(PipelineAsyncAnswersTest, TheFirstRequestAfterAStopAndAStateOtherThanOneScansAgain) {
  Start();
  const std::string path = root.WriteSample("eicar.com", e2e::kEicar);
  for (const int state : {0, 3}) {
    for (const e2e::Entry* first : AsyncEntries()) {
      SCOPED_TRACE(std::string(first->name) + " first after 2 then " + std::to_string(state));
      lib.SetControlState(JZ_CONTROL_STOPPED);
      lib.SetControlState(state);
      for (const e2e::Entry* entry : {first, AsyncEntries().front()}) {
        const Answer answer = entry->scan(lib, path, e2e::kEicar);
        EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS) << entry->name;
        EXPECT_TRUE(answer.detected) << entry->name;
      }
    }
  }
}

TEST_F(PipelineAsyncAnswersTest, AsyncProcessRequestsAreAnsweredFiveOnlyWhileStopped) {
  Start();
  lib.SetControlState(JZ_CONTROL_STOPPED);
  EXPECT_EQ(ScanProcess(lib).status, JZ_STATUS_USER_STOPPED);
  lib.SetControlState(JZ_CONTROL_SCANNING);
  EXPECT_NE(ScanProcess(lib).status, JZ_STATUS_USER_STOPPED);
}

// The line is written before the answer is handed over, so it is there when the callback
// has run; a second line for the same answer would be there as well.
TEST_F(PipelineAsyncAnswersTest, EveryAsyncAnswerIsLoggedOnce) {
  Start();
  const std::string eicar = root.WriteSample("logged_eicar.com", e2e::kEicar);
  const std::string clean = root.WriteSample("logged_clean.txt", kClean);
  struct Case {
    const char* name;
    int control_state;
    std::string needle;  // what the one log line of the answer holds
    Answer (*request)(e2e::JzsdkLibrary& lib, const std::string& eicar, const std::string& clean);
  };
  const std::vector<Case> cases = {
      {"detected file", 1, "File[" + eicar + "],md5[44d88612fea8a8f36de82e1278abb02f]",
       [](e2e::JzsdkLibrary& lib, const std::string& eicar, const std::string&) {
         return e2e::EntryNamed("ASyncScanFileA").scan(lib, eicar, "");
       }},
      {"clean file", 1, "File[" + clean + "],",
       [](e2e::JzsdkLibrary& lib, const std::string&, const std::string& clean) {
         return e2e::EntryNamed("ASyncScanFileW").scan(lib, clean, "");
       }},
      {"detected buffer", 1, "File[Mem],md5[44d88612fea8a8f36de82e1278abb02f]",
       [](e2e::JzsdkLibrary& lib, const std::string&, const std::string&) {
         return e2e::EntryNamed("ASyncScanMem").scan(lib, "", e2e::kEicar);
       }},
      {"stopped file", 2, "File[" + clean + "],md5[],sha1[],errcode[0x5]",
       [](e2e::JzsdkLibrary& lib, const std::string&, const std::string& clean) {
         return e2e::EntryNamed("ASyncScanFileA").scan(lib, clean, "");
       }},
      {"stopped buffer", 2, "File[mem],md5[],sha1[],errcode[0x5]",
       [](e2e::JzsdkLibrary& lib, const std::string&, const std::string&) {
         return e2e::EntryNamed("ASyncScanMem").scan(lib, "", kClean);
       }},
      {"stopped process", 2, "File[],md5[],sha1[],errcode[0x5]",
       [](e2e::JzsdkLibrary& lib, const std::string&, const std::string&) {
         return ScanProcess(lib);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lib.SetControlState(c.control_state);
    const int before = LogLinesWith(c.needle);
    const Answer answer = c.request(lib, eicar, clean);
    ASSERT_TRUE(answer.present);
    EXPECT_EQ(LogLinesWith(c.needle), before + 1);
  }
}

}  // namespace
