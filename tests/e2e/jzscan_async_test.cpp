// jzscan --async: the count in flight without a value, and the program as built into
// build/sdk/bin over a tree of many files: the requests are made from several sending
// threads, and every file must still be answered exactly once, whatever the count in flight
// and whether files go by path or as buffers.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "jzscan_run.h"
#include "pipeline_root.h"
#include "temp_sdk_root.h"

namespace {

const std::string kJzscan = testing_support::kSdkRoot + "bin/jzscan";
constexpr int kFiles = 120;
constexpr int kEveryInfected = 10;  // every tenth file is the test file

// However many cores the machine has, each can have a request to work on.
TEST(JzscanAsyncTest, AsyncWithoutACountKeepsAtLeastOneRequestPerCoreInFlight) {
  char program[] = "jzscan", async[] = "--async", file[] = "file";
  char* argv[] = {program, async, file, nullptr};
  const std::optional<jzscan::Options> options = jzscan::ParseCommandLine(3, argv);
  ASSERT_TRUE(options.has_value());
  EXPECT_GE(options->in_flight, 64u);
  EXPECT_GE(options->in_flight, std::thread::hardware_concurrency());
}

TEST(JzscanAsyncTest, EveryFileOfATreeIsAnsweredExactlyOnce) {
  testing_support::TempSdkRoot dir;
  for (int folder = 0; folder < 3; ++folder)
    std::filesystem::create_directories(dir.path() + "tree/d" + std::to_string(folder));
  std::vector<std::string> paths;
  for (int i = 0; i < kFiles; ++i) {
    const std::string relative = "tree/d" + std::to_string(i % 3) + "/f" + std::to_string(i);
    dir.Write(relative, i % kEveryInfected == 0 ? e2e::kEicar : "clean " + std::to_string(i));
    paths.push_back(dir.path() + relative);
  }
  const std::vector<std::vector<std::string>> modes = {
      {"--async=1"}, {"--async=3"}, {"--async"}, {"--mem", "--async=2"}, {"--mem", "--async"}};
  for (const auto& mode : modes) {
    std::vector<std::string> arguments = mode;
    arguments.push_back(dir.path() + "tree");
    const std::string shown = mode.back();
    const e2e::JzscanRun run = e2e::RunJzscan(kJzscan, arguments, dir.path());

    EXPECT_EQ(run.status, 1) << shown << "\n" << run.err;
    std::map<std::string, std::string> answers;  // path -> its verdict line's rest
    std::map<std::string, int> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) {
      const size_t colon = line.rfind(": ");
      if (colon == std::string::npos || line.rfind("files scanned", 0) == 0) continue;
      ++lines[line.substr(0, colon)];
      answers[line.substr(0, colon)] = line.substr(colon + 2);
    }
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_EQ(lines[paths[i]], 1) << shown << " " << paths[i];
      const bool infected = i % kEveryInfected == 0;
      EXPECT_EQ(answers[paths[i]].find("FOUND") != std::string::npos, infected)
          << shown << " " << paths[i] << ": " << answers[paths[i]];
    }
    EXPECT_EQ(lines.size(), static_cast<size_t>(kFiles)) << shown << "\n" << run.out;
    EXPECT_NE(run.out.find("files scanned: " + std::to_string(kFiles) +
                           ", found: " + std::to_string(kFiles / kEveryInfected) + ", errors: 0\n"),
              std::string::npos)
        << shown << "\n"
        << run.out;
  }
}

}  // namespace
