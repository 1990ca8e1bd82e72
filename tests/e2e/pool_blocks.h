// The blocks of the stand-in memory pool that libjzsdk.so holds, as a test counts them.
#ifndef TESTS_E2E_POOL_BLOCKS_H_
#define TESTS_E2E_POOL_BLOCKS_H_

#include <chrono>
#include <thread>

#include "standin_access.h"
#include "test_latch.h"

namespace e2e {

class PoolBlocks {
 public:
  // False when the stand-in gives no count.
  bool Available() const { return outstanding_ != nullptr; }
  // Blocks handed out and not yet returned.
  long Outstanding() const { return outstanding_(); }
  // Waits until no more than `count` blocks are out (blocks of an answer may come back
  // just after it); false when the generous limit passed first.
  bool ComeBackTo(long count) const {
    const auto give_up = std::chrono::steady_clock::now() + testing_support::kGenerousWait;
    while (outstanding_() > count) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  testing_support::StandIn module_base_{"modules/libmodule_base.so"};
  long (*outstanding_)() = module_base_.Symbol<long (*)()>("NrxStandInPoolOutstanding");
};

}  // namespace e2e

#endif  // TESTS_E2E_POOL_BLOCKS_H_
