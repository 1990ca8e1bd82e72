/*
 * Makes a uniquely named directory, writes test files into it and deletes the tree on destruction.
 * path_ links the steps: it stays empty when creation fails, and the destructor then removes
 * nothing.
 */
#include "scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace standin_test {

ScratchDir::ScratchDir() {
  // mkdtemp overwrites the six X characters in place, so this must be a writable array.
  char pattern[] = "/tmp/standins_test_XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    ADD_FAILURE() << "cannot make a scratch directory";
    return;
  }
  path_ = std::string(pattern) + "/";
}

ScratchDir::~ScratchDir() {
  if (!path_.empty()) {
    // With an error_code, remove_all reports a failed removal without throwing filesystem_error
    // from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}

std::string ScratchDir::Write(const std::string& name, const std::string& contents) const {
  const std::string file = path_ + name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << contents;
  EXPECT_TRUE(out.good()) << file;
  return file;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

}  // namespace standin_test
