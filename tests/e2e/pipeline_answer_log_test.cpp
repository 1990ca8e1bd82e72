// The result log of libjzsdk.so's scan answers: an asynchronous request the scan engine
// object refuses itself is logged once, as its synchronous twin is, but only once the base
// library is up; a synchronous request the scan manager refuses keeps its two lines (the
// scan manager's and the front object's).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pipeline_root.h"
#include "scan_answers.h"
#include "scan_entries.h"

namespace {

using e2e::AsyncRequests;

// An asynchronous request the scan engine object answers itself, and the line it logs.
struct Refusal {
  const char* name;
  std::function<void(e2e::JzsdkLibrary&, AsyncRequests&)> request;
  long status;
  std::string path;
  std::string line;  // the result log's line up to its hashes
};

const std::vector<Refusal>& Refusals() {
  using Lib = e2e::JzsdkLibrary;
  static const std::string kBytes = "some bytes";
  static const std::vector<Refusal> refusals = {
      {"null buffer",
       [](Lib& lib, AsyncRequests& r) {
         lib.ASyncScanMem(nullptr, 5, nullptr, AsyncRequests::Deliver, r.User(0));
       },
       JZ_STATUS_FAILED, "mem", "File[mem],md5[],sha1[],errcode[0x1],msg[failed]"},
      {"null request",
       [](Lib& lib, AsyncRequests& r) {
         lib.ASyncScanStream(nullptr, AsyncRequests::Deliver, r.User(0));
       },
       JZ_STATUS_NOT_IMPLEMENTED, "scan info",
       "File[scan info],md5[],sha1[],errcode[0x3],msg[Method not implemented]"},
      {"stream kind",
       [](Lib& lib, AsyncRequests& r) {
         IJzScanInfo request{JZ_SCAN_STREAM, 0, {nullptr}, 0};
         lib.ASyncScanStream(&request, AsyncRequests::Deliver, r.User(0));
       },
       JZ_STATUS_NOT_IMPLEMENTED, "stream type",
       "File[stream type],md5[],sha1[],errcode[0x3],msg[Method not implemented]"},
      {"unknown kind",
       [](Lib& lib, AsyncRequests& r) {
         IJzScanInfo request{9, 0, {nullptr}, 0};
         lib.ASyncScanStream(&request, AsyncRequests::Deliver, r.User(0));
       },
       JZ_STATUS_NOT_IMPLEMENTED, "scan info",
       "File[scan info],md5[],sha1[],errcode[0x3],msg[Method not implemented]"},
      {"length of 4 GiB",
       [](Lib& lib, AsyncRequests& r) {
         IJzScanInfo request = e2e::BufferRequest(kBytes);
         request.length = 1ull << 32;
         lib.ASyncScanStream(&request, AsyncRequests::Deliver, r.User(0));
       },
       JZ_STATUS_FAILED, "mem", "File[mem],md5[],sha1[],errcode[0x1],msg[failed]"},
  };
  return refusals;
}

int DropEveryItem(unsigned event, uint64_t, uint64_t) {
  return event == JZ_EVENT_ITEM_QUEUED ? 1 : 0;
}

class PipelineAnswerLogTest : public e2e::PipelineTest {
 protected:
  std::string LogText() const {
    std::ifstream file(root.path() + "log/module.jzsdk.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // How often `line` is a whole line of the log after its first `mark` bytes.
  int LinesSince(size_t mark, const std::string& line) const {
    const std::string text = LogText();
    const std::string logged = mark < text.size() ? text.substr(mark) : "";
    int count = 0;
    for (size_t at = logged.find(line + "\n"); at != std::string::npos;
         at = logged.find(line + "\n", at + 1)) {
      if (at == 0 || logged[at - 1] == '\n' || logged[at - 1] == ' ') ++count;
    }
    return count;
  }
  // Makes `refusal`'s request and answers its one answer.
  e2e::Answer Request(const Refusal& refusal) {
    return e2e::AwaitOne([&](AsyncRequests& r) { refusal.request(lib, r); });
  }
};

TEST_F(PipelineAnswerLogTest, SelfGivenAsynchronousAnswersAreLoggedOnceOnlyAfterInit) {
  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
  for (const Refusal& refusal : Refusals()) {
    const size_t mark = LogText().size();
    EXPECT_TRUE(Request(refusal).present) << refusal.name;
    EXPECT_EQ(LogText().find("File[", mark), std::string::npos) << refusal.name << " before Init";
  }
  Start();
  for (const Refusal& refusal : Refusals()) {
    const size_t mark = LogText().size();
    const e2e::Answer answer = Request(refusal);
    EXPECT_EQ(answer.status, refusal.status) << refusal.name;
    EXPECT_EQ(answer.path, refusal.path) << refusal.name;
    EXPECT_EQ(LinesSince(mark, refusal.line), 1) << refusal.name << " after Init";
  }
}

TEST_F(PipelineAnswerLogTest, SynchronousRefusalsOfTheScanManagerKeepTheirTwoLines) {
  Start();
  const std::string path = root.WriteSample("dropped.txt", "nothing to see here");
  lib.SetSDKCallBack(DropEveryItem);
  const size_t mark = LogText().size();
  EXPECT_EQ(e2e::ReadAnswer(lib.SyncScanFileA(path.c_str(), nullptr)).status,
            JZ_STATUS_USER_DROPPED);
  EXPECT_EQ(e2e::ReadAnswer(lib.SyncScanMem("abc", 3, nullptr)).status, JZ_STATUS_USER_DROPPED);
  EXPECT_EQ(
      LinesSince(mark, "File[" + path + "],md5[],sha1[],errcode[0x6],msg[user drop this scan]"), 2);
  EXPECT_EQ(LinesSince(mark, "File[mem],md5[],sha1[],errcode[0x6],msg[user drop this scan]"), 2);
}

}  // namespace
