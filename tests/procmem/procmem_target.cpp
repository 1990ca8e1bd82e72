// The process the process-memory tests read. It maps what its options ask for, reports
// the addresses on the descriptor given by --report-fd, one "key value..." line each,
// then "ready PID", and waits for signals until it is killed:
//   --marker            an executable anonymous region holding the EICAR string, which
//                       is put together at run time (no part of this program holds it)
//   --map FILE          FILE mapped executable at offset 0 ("file ADDRESS SIZE")
//   --map-deleted FILE  as --map, then FILE is removed ("deleted ADDRESS SIZE")
//   --window            two executable pages of a known pattern, the second unmapped
//   --exec-mib N        N MiB of executable anonymous memory ("bulk ADDRESS SIZE")
//   --writer-thread     a thread that keeps writing to memory
//   --double-fork       the reporting process is the grandchild; the child exits at once
//   --exit-after-ms N   exits N ms after it reported ready
// SIGUSR1 is counted; SIGUSR2 reports "counts SIGUSR1-COUNT WRITER-COUNT".
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

int report_fd = -1;
volatile sig_atomic_t usr1_count = 0;
std::atomic<long> writer_count{0};

void Report(const std::string& line) {
  const std::string text = line + "\n";
  if (write(report_fd, text.data(), text.size()) < 0) _exit(3);
}

std::string Hex(const void* address) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%lx", reinterpret_cast<unsigned long>(address));
  return text;
}

// Writes a decimal number without anything a signal handler may not call.
size_t FormatDecimal(long value, char* out) {
  char digits[24];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

void OnUsr1(int) { usr1_count = usr1_count + 1; }

void OnUsr2(int) {
  char line[80] = "counts ";
  size_t length = 7;
  length += FormatDecimal(usr1_count, line + length);
  line[length++] = ' ';
  length += FormatDecimal(writer_count.load(), line + length);
  line[length++] = '\n';
  if (write(report_fd, line, length) < 0) _exit(3);
}

void* MapExecutable(size_t size) {
  void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) _exit(4);
  return region;
}

void MapMarker() {
  const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  char* region = static_cast<char*>(MapExecutable(size));
  // Two halves, joined only in the mapping.
  const std::string head = std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-") + "STANDARD-";
  const std::string tail = std::string("ANTIVIRUS-") + "TEST-FILE!$H+H*";
  std::memcpy(region + 64, head.data(), head.size());
  std::memcpy(region + 64 + head.size(), tail.data(), tail.size());
  if (mprotect(region, size, PROT_READ | PROT_EXEC) != 0) _exit(4);
  Report("marker " + Hex(region) + " " + std::to_string(size));
}

void MapFile(const char* path, bool remove_after) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) _exit(5);
  const off_t size = lseek(fd, 0, SEEK_END);
  void* region =
      mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
  close(fd);
  if (region == MAP_FAILED) _exit(5);
  if (remove_after && unlink(path) != 0) _exit(5);
  Report(std::string(remove_after ? "deleted " : "file ") + Hex(region) + " " +
         std::to_string(size));
}

void MapHalfUnmappedWindow() {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  auto* region = static_cast<unsigned char*>(MapExecutable(2 * page));
  for (size_t i = 0; i < 2 * page; ++i) region[i] = static_cast<unsigned char>(i * 7 + 3);
  if (mprotect(region, page, PROT_READ | PROT_EXEC) != 0 || munmap(region + page, page) != 0) {
    _exit(4);
  }
  Report("window " + Hex(region) + " " + std::to_string(2 * page));
}

void MapBulk(size_t mebibytes) {
  const size_t size = mebibytes << 20;
  auto* region = static_cast<unsigned char*>(MapExecutable(size));
  for (size_t i = 0; i < size; i += 64) region[i] = static_cast<unsigned char>(i >> 6);
  if (mprotect(region, size, PROT_READ | PROT_EXEC) != 0) _exit(4);
  Report("bulk " + Hex(region) + " " + std::to_string(size));
}

void RunWriter() {
  std::vector<long> scratch(1024);
  for (;;) {
    const long count = writer_count.fetch_add(1) + 1;
    scratch[static_cast<size_t>(count) % scratch.size()] = count;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  long exit_after_ms = -1;
  bool double_fork = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--report-fd" && i + 1 < args.size()) report_fd = std::atoi(args[++i].c_str());
    if (args[i] == "--double-fork") double_fork = true;
    if (args[i] == "--exit-after-ms" && i + 1 < args.size())
      exit_after_ms = std::atol(args[++i].c_str());
  }
  if (report_fd < 0) return 2;
  if (double_fork) {
    const pid_t child = fork();
    if (child < 0) return 6;
    if (child > 0) return 0;
    setsid();
    const pid_t grandchild = fork();
    if (grandchild < 0) _exit(6);
    if (grandchild > 0) _exit(0);
  }
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnUsr1;
  sigaction(SIGUSR1, &action, nullptr);
  action.sa_handler = OnUsr2;
  sigaction(SIGUSR2, &action, nullptr);
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--marker") MapMarker();
    if (args[i] == "--map" && i + 1 < args.size()) MapFile(args[++i].c_str(), false);
    if (args[i] == "--map-deleted" && i + 1 < args.size()) MapFile(args[++i].c_str(), true);
    if (args[i] == "--window") MapHalfUnmappedWindow();
    if (args[i] == "--exec-mib" && i + 1 < args.size())
      MapBulk(std::strtoul(args[++i].c_str(), nullptr, 10));
    if (args[i] == "--writer-thread") std::thread(RunWriter).detach();
  }
  Report("ready " + std::to_string(getpid()));
  if (exit_after_ms >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(exit_after_ms));
    _exit(0);
  }
  for (;;) pause();
}
