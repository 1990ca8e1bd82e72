// jzscan --pid as built into build/sdk/bin, with each reader, against the target program:
// its text and JSON lines, its exit statuses, and that nothing the library prints to
// standard output enters them.
#include <gtest/gtest.h>
#include <sys/ptrace.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jzscan_run.h"
#include "procmem_probe.h"
#include "target_process.h"
#include "temp_sdk_root.h"

namespace {

using procmem_test::TargetProcess;

const std::string kJzscan = testing_support::kSdkRoot + "bin/jzscan";

struct Reader {
  const char* name;
  const char* use_process_vm_readv;
};
// The order matters: ARefusedAttachLeavesTheJsonClean takes index 0 as the ptrace reader. The
// second field is the text written after "use_process_vm_readv=" in the configuration.
const Reader kReaders[] = {{"ptrace", "0"}, {"process_vm_readv", "1"}};

// Each run goes through Config, which writes an INI file for the chosen reader into dir_, and then
// Run, which starts jzscan with that file; the program's outputs land in dir_ too.
class JzscanPidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both probes count whichever reader a test uses, so one refusal skips every test of the
    // fixture on this machine.
    for (const std::string& refusal :
         {procmem_test::PtraceRefusal(), procmem_test::VmReadRefusal()}) {
      if (!refusal.empty()) GTEST_SKIP() << refusal;
    }
  }

  // The SDK root's configuration with the reader chosen, as a file of the test.
  std::string Config(const Reader& reader) {
    std::ifstream sample(testing_support::kSdkRoot + "conf/jzsdk.ini");
    std::ostringstream config;
    for (std::string line; std::getline(sample, line);) {
      // Only a line that begins with the key is replaced; the others are copied. The sample must
      // therefore hold such a line, or the chosen reader would never reach the configuration.
      if (line.rfind("use_process_vm_readv=", 0) == 0)
        line = std::string("use_process_vm_readv=") + reader.use_process_vm_readv;
      config << line << "\n";
    }
    const std::string name = std::string("jzsdk-") + reader.name + ".ini";
    dir_.Write(name, config.str());
    return dir_.path() + name;
  }

  e2e::JzscanRun Run(const Reader& reader, std::vector<std::string> arguments) {
    // The configuration goes in front, so a run reads, for example, --config FILE --async=1 --pid
    // N.
    arguments.insert(arguments.begin(), {"--config", Config(reader)});
    return e2e::RunJzscan(kJzscan, arguments, dir_.path());
  }

  testing_support::TempSdkRoot dir_;
};

// Resolves symbolic links, so that the expected text is the real path of the target's executable;
// canonical throws if that path does not exist.
std::string Image() { return std::filesystem::canonical(PROCMEM_TARGET_PATH).string(); }

bool EndsWith(const std::string& text, const std::string& end) {
  // The size comparison comes first because the subtraction would wrap around for a text shorter
  // than its ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The same three process ids serve all four pairings of reader and mode, which makes twelve runs.
// Exit status 1 stands for a find, 0 for none and 2 for an error.
TEST_F(JzscanPidTest, TextLinesAndExitStatusesForMarkedCleanAndGoneProcesses) {
  TargetProcess marked, clean;
  ASSERT_TRUE(marked.Start({"--marker"}));
  ASSERT_TRUE(clean.Start({}));
  const std::string marked_pid = std::to_string(marked.pid());
  const std::string clean_pid = std::to_string(clean.pid());
  const std::string gone_pid = std::to_string(procmem_test::GonePid());
  for (const Reader& reader : kReaders) {
    for (const bool async : {false, true}) {
      SCOPED_TRACE(std::string(reader.name) + (async ? " async" : " sync"));
      std::vector<std::string> options;
      if (async) options.push_back("--async=1");
      // Puts the mode's option before the words of one run; in the sync pass options is empty and
      // the words stay as they are.
      auto with = [&](std::vector<std::string> words) {
        words.insert(words.begin(), options.begin(), options.end());
        return words;
      };

      e2e::JzscanRun run = Run(reader, with({"--pid", marked_pid}));
      EXPECT_EQ(run.status, 1) << run.err;
      const std::string found_head = "pid " + marked_pid + " (" + Image() + "): ";
      EXPECT_EQ(run.out.rfind(found_head, 0), 0u) << run.out;
      // The text between the head and " FOUND" is left open. The summary must follow the found
      // line directly, so a second result line after it would fail here.
      EXPECT_NE(run.out.find(" FOUND in mem_block\nprocesses scanned: 1, found: 1, errors: 0\n"),
                std::string::npos)
          << run.out;

      run = Run(reader, with({"--pid", clean_pid}));
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, "pid " + clean_pid + " (" + Image() +
                             "): OK\nprocesses scanned: 1, found: 0, errors: 0\n");

      run = Run(reader, with({"--pid", gone_pid}));
      EXPECT_EQ(run.status, 2);
      // With no process to look at, the line carries no image path in parentheses, unlike the two
      // cases above.
      EXPECT_EQ(run.out,
                "pid " + gone_pid + ": ERROR failed\nprocesses scanned: 1, found: 0, errors: 1\n");
    }
  }
}

TEST_F(JzscanPidTest, JsonObjectsCarryThePidAndTheModule) {
  TargetProcess marked;
  ASSERT_TRUE(marked.Start({"--marker"}));
  const std::string pid = std::to_string(marked.pid());
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    const e2e::JzscanRun run = Run(reader, {"--json", "--pid", pid});
    EXPECT_EQ(run.status, 1) << run.err;
    // The prefix pins the order of the fields as well as their values. The object's status is 0
    // although the program exits with 1: the find is reported by "detected", not by this status.
    EXPECT_EQ(run.out.rfind("{\"path\":\"" + Image() + "\",\"pid\":" + pid +
                                ",\"module\":\"mem_block\",\"status\":0,",
                            0),
              0u)
        << run.out;
    EXPECT_NE(run.out.find("\"detected\":true"), std::string::npos) << run.out;
    EXPECT_TRUE(EndsWith(run.out, "}\n")) << run.out;
    // The first newline must also be the last character. On empty output both sides would be npos
    // and compare equal, so the checks above are what rule that out.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one object only:\n" << run.out;
  }
}

// The ptrace reader's refused attach prints to standard output; jzscan keeps that text out
// of its JSON.
TEST_F(JzscanPidTest, ARefusedAttachLeavesTheJsonClean) {
  TargetProcess traced;
  ASSERT_TRUE(traced.Start({"--marker"}));
  // A process can have only one tracer. Seizing the target from the test, which does not stop it,
  // takes that place before jzscan starts, so its own attach is refused.
  ASSERT_EQ(ptrace(PTRACE_SEIZE, traced.pid(), nullptr, nullptr), 0);
  const std::string pid = std::to_string(traced.pid());
  const e2e::JzscanRun run = Run(kReaders[0], {"--json", "--pid", pid});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out.rfind("{\"path\":", 0), 0u) << run.out;
  EXPECT_NE(run.out.find(",\"pid\":" + pid + ",\"module\":null,\"status\":1,"), std::string::npos)
      << run.out;
  // Absence alone would also hold if the message were never printed; the next check shows that it
  // was, and that it went to standard error. Both search for the message in the spelling the
  // program prints.
  EXPECT_EQ(run.out.find("attch failed"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("attch failed "), std::string::npos) << run.err;
}

TEST_F(JzscanPidTest, BadProcessIdsAndOptionsExit2WithTheUsageLine) {
  // 2147483648 is 2^31, one more than a signed 32-bit process id can hold. The last two rows give
  // a well-formed id, so it is the combination with --mem or --types that is refused.
  const std::vector<std::vector<std::string>> command_lines = {
      {"--pid"},        {"--pid", "0"},          {"--pid", "abc"},
      {"--pid", "-5"},  {"--pid", "+5"},         {"--pid", "2147483648"},
      {"--pid", "12x"}, {"--mem", "--pid", "1"}, {"--types", "--pid", "1"},
  };
  for (const auto& arguments : command_lines) {
    std::string shown;
    for (const std::string& argument : arguments) shown += argument + " ";
    // Calls RunJzscan directly, as the fixture's Run would add a --config option to the command
    // line under test.
    const e2e::JzscanRun run = e2e::RunJzscan(kJzscan, arguments, dir_.path());
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_NE(run.err.find("usage: jzscan"), std::string::npos) << shown << run.err;
    EXPECT_EQ(run.out, "") << shown;
  }
}

}  // namespace
