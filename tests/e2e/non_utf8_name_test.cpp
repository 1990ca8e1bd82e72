// A file whose name is not UTF-8 ("caf\xE9.com", a lone byte 0xE9) through libjzsdk.so as a
// host meets it: found by every path entry, its type answered, the record and the log naming
// it by its own bytes, and jzscan finding it in a directory walk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../platform/filetype/file_type_ids.h"
#include "jzscan_run.h"
#include "pipeline_root.h"
#include "scan_answers.h"
#include "scan_entries.h"
#include "temp_sdk_root.h"

namespace {

using e2e::Answer;
using e2e::Entry;

const char kName[] = "caf\xE9.com";
const char kEicarMd5[] = "44d88612fea8a8f36de82e1278abb02f";
const char kEicarVirus[] = "Cloud.EICAR-Test-File";
const std::string kJzscan = testing_support::kSdkRoot + "bin/jzscan";

class NonUtf8NameTest : public e2e::PipelineTest {
 protected:
  std::string Log() const { return e2e::ReadWholeFile(root.path() + "log/module.jzsdk.log"); }
};

TEST_F(NonUtf8NameTest, AnEicarFileIsFoundThroughEveryPathEntryAndAnsweredByItsOwnBytes) {
  Start();
  const std::string path = root.WriteSample(kName, e2e::kEicar);
  for (const Entry& entry : e2e::Entries()) {
    if (!entry.by_path) continue;
    SCOPED_TRACE(entry.name);
    const Answer answer = entry.scan(lib, path, e2e::kEicar);
    ASSERT_TRUE(answer.present);
    EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS);
    EXPECT_TRUE(answer.detected);
    EXPECT_EQ(answer.virus, kEicarVirus);
    EXPECT_EQ(answer.path, path);
    EXPECT_EQ(answer.md5, kEicarMd5);
  }
  EXPECT_NE(Log().find("File[" + path + "],md5[" + kEicarMd5 + "]"), std::string::npos) << Log();
}

// A clean file's record is made apart from a detection's; it names the file the same way.
TEST_F(NonUtf8NameTest, ACleanFileIsAnsweredAndLoggedByItsOwnBytes) {
  Start();
  const std::string bytes = "nothing to find here\n";
  const std::string path = root.WriteSample("caf\xE9.txt", bytes);
  for (const Entry& entry : e2e::Entries()) {
    if (!entry.by_path) continue;
    SCOPED_TRACE(entry.name);
    const Answer answer = entry.scan(lib, path, bytes);
    ASSERT_TRUE(answer.present);
    EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS);
    EXPECT_FALSE(answer.detected);
    EXPECT_EQ(answer.path, path);
  }
  EXPECT_NE(Log().find("File[" + path + "]"), std::string::npos) << Log();
}

// The cloud engine knows EICAR by the digest the library computes; the local engine's
// pattern is found only by reading the file through its own path reader.
TEST_F(NonUtf8NameTest, TheLocalEngineReadsSuchAFileByItsName) {
  Start();
  const std::string bytes = "head " + e2e::kSignature + " tail";
  const std::string path = root.WriteSample("pattern\xE9.bin", bytes);
  for (const char* name : {"SyncScanFileA", "SyncScanFileW"}) {
    SCOPED_TRACE(name);
    const Answer answer = e2e::EntryNamed(name).scan(lib, path, bytes);
    EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS);
    EXPECT_EQ(answer.virus, e2e::kSignatureName);
    EXPECT_EQ(answer.scanner_id, 2u);
    EXPECT_EQ(answer.path, path);
  }
}

TEST_F(NonUtf8NameTest, BothPathQueriesAnswerTheFilesType) {
  const std::string path = root.WriteSample(kName, e2e::kEicar);
  ASSERT_EQ(lib.GetInstance(&e2e::kRecognitionId), 0);
  ASSERT_EQ(lib.Init(&e2e::kRecognitionId, ""), 0);
  EXPECT_EQ(lib.GetFileTypeA(path.c_str()), standin::kTypePlainText);
  EXPECT_EQ(lib.GetFileTypeW(e2e::Wide(path).c_str()), standin::kTypePlainText);
  lib.Release(&e2e::kRecognitionId);
}

TEST(NonUtf8NameJzscanTest, AWalkFindsTheFileAndShowsItsByteAsAHexCodeInEveryOutput) {
  testing_support::TempSdkRoot dir;
  std::filesystem::create_directory(dir.path() + "tree");
  dir.Write(std::string("tree/") + kName, e2e::kEicar);
  const std::string shown = dir.path() + "tree/caf\\xE9.com";

  const e2e::JzscanRun text = e2e::RunJzscan(kJzscan, {dir.path() + "tree"}, dir.path());
  EXPECT_EQ(text.status, 1) << text.err;  // something was found
  EXPECT_NE(text.out.find(shown + ": " + kEicarVirus + " FOUND\n"), std::string::npos) << text.out;

  const e2e::JzscanRun json = e2e::RunJzscan(kJzscan, {"--json", dir.path() + "tree"}, dir.path());
  EXPECT_EQ(json.status, 1) << json.err;
  const std::string json_path = dir.path() + "tree/caf\\\\xE9.com";
  EXPECT_NE(json.out.find("{\"path\":\"" + json_path + "\",\"status\":0,"), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(",\"detected\":true,\"virus_name\":\"" + std::string(kEicarVirus)),
            std::string::npos)
      << json.out;

  const e2e::JzscanRun types =
      e2e::RunJzscan(kJzscan, {"--types", dir.path() + "tree"}, dir.path());
  EXPECT_EQ(types.status, 0) << types.err;
  EXPECT_EQ(types.out, shown + ": " + std::to_string(standin::kTypePlainText) + "\n");
}

}  // namespace
