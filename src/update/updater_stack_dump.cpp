/*
 * Starts the tool with its standard output on a pipe, copies that to the end of the file and then
 * reaps the tool.
 */
#include "update/updater_stack_dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "update/updater_child.h"

void AppendStackDump(pid_t pid, const std::string& stack_file) {
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return;
  const pid_t tool = SpawnWithOutput({"pstack", std::to_string(pid)}, pipe_ends[1]);
  // While this copy stays open the pipe has a writer, so the fgets loop would never reach end of
  // file.
  close(pipe_ends[1]);
  FILE* output = tool > 0 ? fdopen(pipe_ends[0], "r") : nullptr;
  if (output == nullptr) close(pipe_ends[0]);
  FILE* stack = output != nullptr ? std::fopen(stack_file.c_str(), "a+") : nullptr;
  if (stack != nullptr) {
    char time_text[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(time_text, sizeof time_text, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(stack, "%s: DoUpdate over 24h,stopStack:\n", time_text);
    std::vector<char> buffer(102400);
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), output) != nullptr)
      std::fputs(buffer.data(), stack);
    std::fclose(stack);
  }
  // Closing before the wait keeps a tool whose output goes unread from blocking forever on a full
  // pipe.
  if (output != nullptr) std::fclose(output);
  int status = 0;
  if (tool > 0) WaitForExit(tool, &status);
}
