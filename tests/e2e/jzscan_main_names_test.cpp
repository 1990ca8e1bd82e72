// The main names that jzscan shows for a small tree scanned with the SDK root's sample
// virus-class table: the class of each detection, by the engine that reported it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "jzscan_run.h"
#include "temp_sdk_root.h"

namespace {

const std::string kJzscan = testing_support::kSdkRoot + "bin/jzscan";

const std::string kEicar = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

// A ZIP archive holding the EICAR file as "eicar.com", stored without compression: the
// bytes before and after the member's data.
const char kZipHead[] =
    "\x50\x4b\x03\x04\x14\x00\x00\x00\x00\x00\x00\x00\x21\x50\x3c\xcf\x51\x68\x44\x00\x00\x00"
    "\x44\x00\x00\x00\x09\x00\x00\x00\x65\x69\x63\x61\x72\x2e\x63\x6f\x6d";
const char kZipTail[] =
    "\x50\x4b\x01\x02\x14\x03\x14\x00\x00\x00\x00\x00\x00\x00\x21\x50\x3c\xcf\x51\x68\x44\x00"
    "\x00\x00\x44\x00\x00\x00\x09\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x00\x00"
    "\x00\x00\x65\x69\x63\x61\x72\x2e\x63\x6f\x6d\x50\x4b\x05\x06\x00\x00\x00\x00\x01\x00\x01"
    "\x00\x37\x00\x00\x00\x6b\x00\x00\x00\x00\x00";

std::string ZippedEicar() {
  return std::string(kZipHead, sizeof kZipHead - 1) + kEicar +
         std::string(kZipTail, sizeof kZipTail - 1);
}

// The line jzscan printed for `path`; empty when there is none.
std::string LineOf(const std::string& output, const std::string& path) {
  const std::string start = "{\"path\":\"" + path + "\",";
  for (size_t at = 0; at < output.size();) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    if (output.compare(at, start.size(), start) == 0) return output.substr(at, end - at);
    at = end + 1;
  }
  return {};
}

TEST(JzscanMainNamesTest, EachDetectionShowsTheMainNameOfItsSampleClass) {
  struct Sample {
    const char* file;
    std::string content;
    const char* main_name;  // as JSON
    int scanner_id;
  };
  const Sample samples[] = {
      {"clean.txt", "nothing to see here\n", "null", 0},
      // The cloud engine knows the file first; its "risk_class" rule gives the class.
      {"eicar.com", kEicar, "\"CloudRisk\"", 1},
      // The local engine's name of the member, by an "equal" rule.
      {"pack.zip", ZippedEicar(), "\"TestFile\"", 2},
      // A "begin" rule on "Trojan.".
      {"trojan.bin", "JZSDK-TEST-TROJAN", "\"Trojan\"", 2},
      // No rule fits "Test.Pattern.JzsdkSample": the default class.
      {"pattern.bin", "JZSDK-TEST-SIGNATURE", "\"Malware\"", 2},
  };
  testing_support::TempSdkRoot dir;
  ASSERT_FALSE(dir.path().empty());
  std::filesystem::create_directory(dir.path() + "tree");
  for (const Sample& sample : samples)
    dir.Write("tree/" + std::string(sample.file), sample.content);

  const e2e::JzscanRun run = e2e::RunJzscan(kJzscan, {"--json", dir.path() + "tree"}, dir.path());
  EXPECT_EQ(run.status, 1) << run.err;  // something was found
  for (const Sample& sample : samples) {
    const std::string line = LineOf(run.out, dir.path() + "tree/" + sample.file);
    ASSERT_FALSE(line.empty()) << sample.file << "\n" << run.out;
    EXPECT_NE(line.find(std::string(",\"main_name\":") + sample.main_name + ","), std::string::npos)
        << line;
    EXPECT_NE(line.find(",\"scanner_id\":" + std::to_string(sample.scanner_id) + "}"),
              std::string::npos)
        << line;
  }
}

}  // namespace
