// A fixture whose cases read firmware and process files from a temporary folder set as the
// system root, cleared again after each case.
#ifndef TESTS_CLOUD_SYSTEM_ROOT_FIXTURE_H_
#define TESTS_CLOUD_SYSTEM_ROOT_FIXTURE_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/system/os_calls.h"

namespace smbios_testing {

class SystemRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/jzsdk-sysroot-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = std::string(pattern) + "/";
    // The system root is joined to absolute paths, so it carries no trailing '/'.
    Base::OsCalls().system_root = root_.substr(0, root_.size() - 1);
  }
  void TearDown() override {
    Base::OsCalls().system_root.clear();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  // The folder, ending in '/'.
  const std::string& root() const { return root_; }
  // A path as the reader names it in its messages.
  std::string Under(const std::string& path) const { return Base::OsCalls().system_root + path; }

 private:
  std::string root_;
};

}  // namespace smbios_testing

#endif  // TESTS_CLOUD_SYSTEM_ROOT_FIXTURE_H_
