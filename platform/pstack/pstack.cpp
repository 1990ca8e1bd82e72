// The stand-in stack tool: "pstack PID" prints "pstack PID" and one line per thread of the
// process ("thread TID"), read from /proc/PID/task.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pstack PID\n");
    return 2;
  }
  std::printf("pstack %s\n", argv[1]);
  const std::string tasks = std::string("/proc/") + argv[1] + "/task";
  DIR* directory = opendir(tasks.c_str());
  if (directory == nullptr) return 1;
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] != '.') std::printf("thread %s\n", entry->d_name);
  }
  closedir(directory);
  return 0;
}
