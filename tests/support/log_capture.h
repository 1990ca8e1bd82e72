// The base library brought up, for a whole test executable, from a private SDK root whose
// log configuration lets every level through, so that tests can read back the lines the
// library wrote. Register it once per executable:
//   const auto* log_environment = ::testing::AddGlobalTestEnvironment(new LogCapture);
#ifndef TESTS_SUPPORT_LOG_CAPTURE_H_
#define TESTS_SUPPORT_LOG_CAPTURE_H_

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/loader/bring_up.h"
#include "base/logging/logger.h"
#include "temp_sdk_root.h"
#include "test_latch.h"

namespace testing_support {

class LogCapture : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(root_.LinkStandIns());
    root_.Write("jzlog.dat", "log_level=25\n");
    current_ = &root_;
    PretendLibraryIsAt(&LibraryInCurrentRoot);
    ASSERT_EQ(InitBase(), 1);
    // Every level's threshold is read here, on one thread, before the tests' threads
    // write their first lines at the same time.
    ASSERT_TRUE(CLogStream<LOG_DEBUG>::LoadConfig());
    ASSERT_TRUE(CLogStream<LOG_INFO>::LoadConfig());
    ASSERT_TRUE(CLogStream<LOG_ERROR>::LoadConfig());
  }
  void TearDown() override { UninitBase(); }

  // Everything the library has logged so far, in UTF-8.
  static std::string Text() { return current_->Read("log/module.jzsdk.log"); }
  // What was logged after the first `mark` bytes.
  static std::string TextSince(size_t mark) { return Text().substr(mark); }
  // Waits, within the generous limit, until the log after `mark` holds `needle` `times`
  // times; true when it does.
  static bool WaitFor(size_t mark, const std::string& needle, int times = 1) {
    const auto give_up = std::chrono::steady_clock::now() + kGenerousWait;
    while (Count(TextSince(mark), needle) < times) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  static int Count(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
      ++count;
    return count;
  }

 private:
  static std::string LibraryInCurrentRoot() { return current_->LibraryPath(); }

  TempSdkRoot root_;
  inline static const TempSdkRoot* current_ = nullptr;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_LOG_CAPTURE_H_
