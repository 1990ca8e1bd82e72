// Detections through libjzsdk.so with the stand-in engines, over every way a host hands
// content in (paths narrow and wide, buffers, request records; synchronous and
// asynchronous): the verdict, the engine that gave it, the path, and MD5 and SHA1 equal to
// those of md5sum and sha1sum over the same bytes; ZIP archives and their infected members.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "jzscan_run.h"
#include "pipeline_root.h"
#include "scan_answers.h"
#include "scan_entries.h"
#include "zip_sample.h"

namespace {

using e2e::Answer;
using e2e::AsyncRequests;
using e2e::Entry;
using e2e::MemberAnswer;

// A sample and what the engines say about it.
struct Sample {
  const char* name;
  std::string bytes;
  std::string virus;  // empty: clean
  uint32_t scanner_id;
};

class PipelineDetectionTest : public e2e::PipelineTest {
 protected:
  // The first word that `tool` prints for the file at `path`: its digest.
  std::string DigestBy(const char* tool, const std::string& path) {
    const e2e::JzscanRun run = e2e::RunJzscan(tool, {path}, root.path());
    EXPECT_EQ(run.status, 0) << tool << " " << path;
    return run.out.substr(0, run.out.find(' '));
  }

  // Checks every entry against `sample`, written to a file of its own.
  void ExpectVerdicts(const Sample& sample, const std::vector<MemberAnswer>& members = {}) {
    const std::string path = root.WriteSample(std::string("sample-") + sample.name, sample.bytes);
    const std::string md5 = DigestBy("/usr/bin/md5sum", path);
    const std::string sha1 = DigestBy("/usr/bin/sha1sum", path);
    ASSERT_EQ(md5.size(), 32u);
    ASSERT_EQ(sha1.size(), 40u);
    for (const Entry& entry : e2e::Entries()) {
      SCOPED_TRACE(std::string(sample.name) + " through " + entry.name);
      const Answer answer = entry.scan(lib, path, sample.bytes);
      ASSERT_TRUE(answer.present);
      EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS);
      EXPECT_EQ(answer.detected, !sample.virus.empty());
      EXPECT_EQ(answer.virus, sample.virus);
      if (!sample.virus.empty()) {
        EXPECT_EQ(answer.scanner_id, sample.scanner_id);
      }
      // A scanned buffer is named "Mem" ("mem" is the name of one that failed before).
      EXPECT_EQ(answer.path, entry.by_path ? path : "Mem");
      EXPECT_EQ(answer.md5, md5);
      EXPECT_EQ(answer.sha1, sha1);
      EXPECT_EQ(answer.members, members);
    }
  }
};

TEST_F(PipelineDetectionTest, EveryEntryAnswersTheEnginesVerdictWithTheDigestsOfTheBytes) {
  Start();
  const std::vector<Sample> samples = {
      {"clean", "nothing to see here\n", "", 0},
      {"empty-looking", std::string(3, '\0'), "", 0},
      // The cloud verdict ends the scan of a file it knows.
      {"eicar", e2e::kEicar, "Cloud.EICAR-Test-File", 1},
      {"cloud-threat-0", "jzsdk cloud sample\n", "Cloud.Test.JzsdkSample", 1},
      {"pattern", "head " + e2e::kSignature + " tail", e2e::kSignatureName, 2},
      {"digest", "jzsdk md5 sample\n", "Test.Digest.JzsdkSample", 2},
      // Larger than one read block of the local engine, the pattern across the border.
      {"pattern-across-blocks", std::string((1 << 20) - 5, 'a') + e2e::kSignature,
       e2e::kSignatureName, 2},
  };
  for (const Sample& sample : samples) ExpectVerdicts(sample);
}

// With "recognize_threat_virus" a cloud verdict without "threat_virus" does not end the
// scan: the local engine, which knows nothing of the file, has the last word.
TEST_F(PipelineDetectionTest, RecognisingThreatsLetsOnlyThreatVerdictsOfTheCloudEndTheScan) {
  Start({{"recognize_threat_virus", "1"}});
  ExpectVerdicts({"eicar", e2e::kEicar, "Cloud.EICAR-Test-File", 1});
  const std::string path = root.WriteSample("threat-0.txt", "jzsdk cloud sample\n");
  root.ClearJournal();
  e2e::ReadAnswer(lib.SyncScanFileA(path.c_str(), nullptr));
  EXPECT_EQ(root.JournalLinesStartingWith("local scan "), std::vector<std::string>{"local scan 1"});
}

// Requests that name nothing to scan are refused before any engine: a buffer that is not
// there is never taken for the file "Mem" (one lies in the working directory here), a path
// that is no UTF-8 is not scanned as some other file, and request records of other kinds
// are not implemented.
TEST_F(PipelineDetectionTest, RequestsWithNothingToScanAreRefusedWithoutAnEngine) {
  Start();
  root.WriteSample("Mem", e2e::kEicar);
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(root.path());
  IJzScanInfo stream{JZ_SCAN_STREAM, 0, {nullptr}, 0};
  IJzScanInfo process{JZ_SCAN_PROCESS, 0, {nullptr}, 0};
  process.target.pid = 0;  // no process has it
  IJzScanInfo unknown{7, 0, {nullptr}, 0};
  IJzScanInfo null_buffer{JZ_SCAN_BUFFER, 0, {nullptr}, 10};
  struct Case {
    const char* name;
    std::function<void(AsyncRequests&)> request;
    long status;
  };
  const auto sync = [](ScanResultRecord* record, AsyncRequests& r) {
    AsyncRequests::Deliver(record, r.User(0));
  };
  const std::vector<Case> cases = {
      {"null buffer", [&](AsyncRequests& r) { sync(lib.SyncScanMem(nullptr, 10, nullptr), r); },
       JZ_STATUS_FAILED},
      {"empty buffer",
       [&](AsyncRequests& r) { sync(lib.SyncScanMem(e2e::kEicar.data(), 0, nullptr), r); },
       JZ_STATUS_FAILED},
      {"null buffer record", [&](AsyncRequests& r) { sync(lib.SyncScanStream(&null_buffer), r); },
       JZ_STATUS_FAILED},
      {"async null buffer",
       [&](AsyncRequests& r) {
         lib.ASyncScanMem(nullptr, 10, nullptr, AsyncRequests::Deliver, r.User(0));
       },
       JZ_STATUS_FAILED},
      // A wide path holding a character that stands for no byte of a name: it cannot be
      // converted, and must not be scanned as some other file.
      {"wide path that is no name",
       [&](AsyncRequests& r) { sync(lib.SyncScanFileW(L"M\xD800", nullptr), r); },
       JZ_STATUS_FAILED},
      {"stream record", [&](AsyncRequests& r) { sync(lib.SyncScanStream(&stream), r); },
       JZ_STATUS_NOT_IMPLEMENTED},
      {"process record of pid 0", [&](AsyncRequests& r) { sync(lib.SyncScanStream(&process), r); },
       JZ_STATUS_FAILED},
      {"record of no kind",
       [&](AsyncRequests& r) { lib.ASyncScanStream(&unknown, AsyncRequests::Deliver, r.User(0)); },
       JZ_STATUS_NOT_IMPLEMENTED},
  };
  for (const Case& c : cases) {
    root.ClearJournal();
    const Answer answer = e2e::AwaitOne(c.request);
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_FALSE(answer.detected) << c.name;
    EXPECT_TRUE(root.JournalLinesStartingWith("cloud scan").empty()) << c.name;
    EXPECT_TRUE(root.JournalLinesStartingWith("local scan").empty()) << c.name;
  }
  std::filesystem::current_path(here);
}

class PipelineArchiveTest : public PipelineDetectionTest {
 protected:
  void SetUp() override {
    PipelineDetectionTest::SetUp();
    zip_ = e2e::ZipOf(root.path(), {{"docs/readme.txt", "nothing to see here\n"},
                                    {"eicar.com", e2e::kEicar},
                                    {"tools/sig.bin", "head " + e2e::kSignature + " tail"}});
    ASSERT_FALSE(zip_.empty());
  }
  std::string zip_;
};

// The archive carries the first infected member's verdict; its members are listed only
// when "package_found_virus_continue" lets the engine go on after the first.
TEST_F(PipelineArchiveTest, AnArchiveTakesItsFirstInfectedMembersVerdict) {
  Start();
  ExpectVerdicts({"zip", zip_, "EICAR-Test-File", 2});
}

TEST_F(PipelineArchiveTest, WithPackageContinueEveryInfectedMemberIsListed) {
  Start({{"package_found_virus_continue", "1"}});
  ExpectVerdicts({"zip", zip_, "EICAR-Test-File", 2},
                 {{"eicar.com", "EICAR-Test-File"}, {"tools/sig.bin", e2e::kSignatureName}});
}

}  // namespace
