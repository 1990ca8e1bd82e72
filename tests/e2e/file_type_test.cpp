// File-type queries through the built libjzsdk.so as a host makes them, with the stand-in
// "module.filetype" of the SDK root, and the --types mode of jzscan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/filetype_samples.h"
#include "jzscan_run.h"
#include "jzsdk_library.h"
#include "temp_sdk_root.h"

namespace {

using filetype_samples::Sample;

const std::string kJzscan = testing_support::kSdkRoot + "bin/jzscan";

// A scratch directory holding one file of each sample, named after it.
class SampleFiles {
 public:
  SampleFiles() {
    for (const Sample& sample : samples_) dir_.Write(sample.name, sample.content);
  }
  const std::vector<Sample>& samples() const { return samples_; }
  std::string PathOf(const Sample& sample) const { return dir_.path() + sample.name; }
  const std::string& dir() const { return dir_.path(); }

 private:
  testing_support::TempSdkRoot dir_;
  std::vector<Sample> samples_ = filetype_samples::OneOfEachType();
};

// One test, since it needs the library in a process where nothing has brought the base
// library up yet: the queries made before Init answer -1 and leave nothing behind.
TEST(FileTypeTest, ExportsAnswerTheModulesIdsOnceTheRecognitionObjectIsInitialised) {
  e2e::JzsdkLibrary library(testing_support::LibraryInSdkRoot());
  ASSERT_EQ(library.Missing(), "");
  const SampleFiles files;
  const Sample& zip = files.samples()[2];
  ASSERT_EQ(zip.type, standin::kTypeZip);

  EXPECT_EQ(library.GetFileTypeA(files.PathOf(zip).c_str()), -1);  // no object yet
  ASSERT_EQ(library.GetInstance(&e2e::kRecognitionId), 0);
  EXPECT_EQ(library.GetFileTypeA(files.PathOf(zip).c_str()), -1);  // base library not up
  ASSERT_EQ(library.Init(&e2e::kRecognitionId, ""), 0);

  for (const Sample& sample : files.samples()) {
    const std::string path = files.PathOf(sample);
    const std::wstring wide_path(path.begin(), path.end());
    EXPECT_EQ(library.GetFileTypeA(path.c_str()), sample.type) << sample.name;
    EXPECT_EQ(library.GetFileTypeW(wide_path.c_str()), sample.type) << sample.name;
    EXPECT_EQ(
        library.GetFileTypeMem(sample.content.data(), static_cast<unsigned>(sample.content.size())),
        sample.type)
        << sample.name;
  }
  const testing_support::TempSdkRoot other;
  other.Write(
      "gr\xc3\xbc\xc3\x9f"
      "e.zip",
      zip.content);
  const std::wstring wide_name =
      std::wstring(other.path().begin(), other.path().end()) + L"gr\u00fc\u00dfe.zip";
  EXPECT_EQ(library.GetFileTypeA((other.path() + "gr\xc3\xbc\xc3\x9f"
                                                 "e.zip")
                                     .c_str()),
            standin::kTypeZip);
  EXPECT_EQ(library.GetFileTypeW(wide_name.c_str()), standin::kTypeZip);
  EXPECT_EQ(library.GetFileTypeA(files.dir().c_str()), -1);  // a directory has no type
  EXPECT_EQ(library.GetFileTypeA((files.dir() + "absent").c_str()), -1);

  library.Release(&e2e::kRecognitionId);
  EXPECT_EQ(library.GetFileTypeA(files.PathOf(zip).c_str()), -1);
}

// A C++ host drives a private recognition object through the header's table alone: each
// entry must sit where the library put it, or the calls below land on the wrong one.
TEST(FileTypeTest, APrivateRecognitionObjectAnswersThroughTheHeadersTable) {
  e2e::JzsdkLibrary library(testing_support::LibraryInSdkRoot());
  ASSERT_EQ(library.Missing(), "");
  const SampleFiles files;
  void* out = nullptr;
  ASSERT_EQ(library.CreateInstance(&e2e::kRecognitionId, &out), 0);
  ASSERT_NE(out, nullptr);
  IJZFileRecognition* recognition = static_cast<IJZFileRecognition*>(out);
  ASSERT_TRUE(recognition->Init());
  for (const Sample& sample : files.samples()) {
    const std::string path = files.PathOf(sample);
    const std::wstring wide_path(path.begin(), path.end());
    EXPECT_EQ(recognition->GetFileType(path.c_str()), sample.type) << sample.name;
    EXPECT_EQ(recognition->GetFileTypeW(wide_path.c_str()), sample.type) << sample.name;
    EXPECT_EQ(recognition->GetBufferType(sample.content.data(),
                                         static_cast<unsigned>(sample.content.size())),
              sample.type)
        << sample.name;
  }
  EXPECT_EQ(recognition->GetFileType((files.dir() + "absent").c_str()), -1);
  recognition->Release();
  // Its base-library reference went with it: nothing else holds the library up.
  EXPECT_EQ(library.GetFileTypeA(files.PathOf(files.samples()[2]).c_str()), -1);
}

TEST(FileTypeTest, JzscanTypesPrintsEachFilesIdInTheOrderGiven) {
  const SampleFiles files;
  std::vector<std::string> arguments = {"--types"};
  std::string expected;
  for (const Sample& sample : files.samples()) {
    arguments.push_back(files.PathOf(sample));
    expected += files.PathOf(sample) + ": " + std::to_string(sample.type) + "\n";
  }
  const e2e::JzscanRun run = e2e::RunJzscan(kJzscan, arguments, files.dir());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "");
}

TEST(FileTypeTest, JzscanTypesReportsWhatItCannotReadAndRefusesOtherOptions) {
  const SampleFiles files;
  const std::string absent = files.dir() + "absent";
  const std::string zip = files.PathOf(files.samples()[2]);
  const e2e::JzscanRun missing = e2e::RunJzscan(kJzscan, {"--types", absent, zip}, files.dir());
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, zip + ": 3\n");
  EXPECT_EQ(missing.err.rfind("jzscan: " + absent + ": ", 0), 0u) << missing.err;

  const e2e::JzscanRun mixed = e2e::RunJzscan(kJzscan, {"--types", "--json", zip}, files.dir());
  EXPECT_EQ(mixed.status, 2);
  EXPECT_EQ(mixed.out, "");
  EXPECT_NE(mixed.err.find("jzscan --types PATH..."), std::string::npos) << mixed.err;
}

}  // namespace
