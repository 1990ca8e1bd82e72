// Runs the built jzscan as a user would: its own process, stdin from /dev/null, stdout
// and stderr captured, and a bounded wait as the guard against a run that hangs.
#ifndef TESTS_E2E_JZSCAN_RUN_H_
#define TESTS_E2E_JZSCAN_RUN_H_

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_sdk_root.h"

namespace e2e {

// How long a run may take before it counts as hung and is killed: far beyond any run of the
// tests, a sanitizer build on a loaded machine included.
constexpr std::chrono::seconds kJzscanHangLimit{120};

// What one run of the program left: its exit status (-1 when it did not exit normally, a
// run killed as hung included) and its two outputs.
struct JzscanRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs `program` with `arguments`; the outputs pass through files in `scratch` (a
// directory ending in '/').
inline JzscanRun RunJzscan(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& scratch) {
  const std::string out_path = scratch + "stdout", err_path = scratch + "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  JzscanRun run;
  pid_t child;
  if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    const int wait_status = testing_support::WaitForChild(child, kJzscanHangLimit);
    if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadWholeFile(out_path);
  run.err = ReadWholeFile(err_path);
  return run;
}

}  // namespace e2e

#endif  // TESTS_E2E_JZSCAN_RUN_H_
