// The engine gate: a closing scan manager waits for the handling step inside, and a step
// finds no way in while the gate is closed.
#include "scan/profile/engine_use_gate.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_latch.h"

namespace {

using testing_support::Latch;

TEST(EngineUseGateTest, CloseReturnsOnlyAfterTheStepInsideHasLeft) {
  CEngineUseGate& gate = CEngineUseGate::Instance();
  gate.Open();
  std::mutex mutex;
  std::vector<std::string> events;
  Latch inside;
  Latch leave;
  std::thread step([&] {
    CEngineUsePass pass;
    EXPECT_TRUE(pass.entered());
    inside.CountDown();
    leave.Wait();
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back("step left");
  });
  ASSERT_TRUE(inside.Wait());
  std::thread closing([&] {
    gate.Close();
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back("closed");
  });
  leave.CountDown();
  step.join();
  closing.join();
  EXPECT_EQ(events, (std::vector<std::string>{"step left", "closed"}));
  CEngineUsePass late;
  EXPECT_FALSE(late.entered());
  gate.Open();
  CEngineUsePass reopened;
  EXPECT_TRUE(reopened.entered());
}

}  // namespace
