// Runs a call with the process's standard output and standard error written to files, and
// gives back what each received.
#ifndef TESTS_CLOUD_STD_CAPTURE_H_
#define TESTS_CLOUD_STD_CAPTURE_H_

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace smbios_testing {

struct Captured {
  std::string out;
  std::string err;
};

template <class Call>
Captured CaptureStdStreams(Call call) {
  char out_name[] = "/tmp/jzsdk-stdout-XXXXXX";
  char err_name[] = "/tmp/jzsdk-stderr-XXXXXX";
  const int out_file = mkstemp(out_name);
  const int err_file = mkstemp(err_name);
  fflush(stdout);
  fflush(stderr);
  const int saved_out = dup(1);
  const int saved_err = dup(2);
  dup2(out_file, 1);
  dup2(err_file, 2);
  call();
  fflush(stdout);
  fflush(stderr);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  for (int fd : {saved_out, saved_err, out_file, err_file}) close(fd);
  auto read = [](const char* name) {
    std::ifstream file(name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    unlink(name);
    return text;
  };
  return Captured{read(out_name), read(err_name)};
}

}  // namespace smbios_testing

#endif  // TESTS_CLOUD_STD_CAPTURE_H_
