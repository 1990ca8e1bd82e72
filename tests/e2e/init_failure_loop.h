// The scan engine's Init with its allocations failing one at a time, as the out-of-memory
// tests drive it through libjzsdk.so.
#ifndef TESTS_E2E_INIT_FAILURE_LOOP_H_
#define TESTS_E2E_INIT_FAILURE_LOOP_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "jzsdk_library.h"
#include "pipeline_root.h"
#include "pool_blocks.h"
#include "scan_answers.h"

namespace e2e {

// How a test fails one allocation: arm(n) makes the n-th from now fail (0 disarms), and
// came() tells, after the call, whether the armed one has come.
struct AllocationSwitch {
  std::function<void(long)> arm;
  std::function<bool()> came;
};

// Runs Init with allocation n failing, for n = 1, 2, ... until Init no longer reaches the
// failure (at most `most`). Each such Init answers 0, 1 or 2; the same engine object's next
// Init, with nothing failing, answers 0 and the engine finds the test string; Release gives
// the pool every block back. Answers how many allocations one Init made.
inline long FailEachAllocationOfInit(JzsdkLibrary& lib, const std::string& config,
                                     const AllocationSwitch& failing, const PoolBlocks& pool,
                                     long most) {
  const long outstanding = pool.Outstanding();
  std::map<long, int> codes;
  long n = 1;
  for (; n <= most; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    EXPECT_EQ(lib.GetInstance(&kScanEngineId), 0);
    failing.arm(n);
    const long code = lib.Init(&kScanEngineId, config.c_str());
    const bool reached = failing.came();
    failing.arm(0);
    ++codes[code];
    EXPECT_TRUE(code == 0 || code == 1 || code == 2) << code;
    EXPECT_EQ(lib.Init(&kScanEngineId, config.c_str()), 0) << "after Init answered " << code;
    const Answer answer = ReadAnswer(lib.SyncScanMem(kEicar.data(), kEicar.size(), nullptr));
    EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS) << "after Init answered " << code;
    EXPECT_TRUE(answer.detected) << "after Init answered " << code;
    lib.Release(&kScanEngineId);
    EXPECT_TRUE(pool.ComeBackTo(outstanding))
        << pool.Outstanding() << " pool blocks, not at most " << outstanding;
    if (!reached || ::testing::Test::HasFailure()) break;
  }
  EXPECT_LE(n, most) << "Init never stopped reaching the failure";
  for (const auto& [code, times] : codes) std::printf("Init answered %ld %d times\n", code, times);
  return n - 1;
}

}  // namespace e2e

#endif  // TESTS_E2E_INIT_FAILURE_LOOP_H_
