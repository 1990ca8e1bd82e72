// One failing allocation of the stand-in memory pool that libjzsdk.so draws from, as the
// out-of-memory tests arm it.
#ifndef TESTS_E2E_POOL_FAILURE_H_
#define TESTS_E2E_POOL_FAILURE_H_

#include "nrx_base.h"
#include "nrx_object.h"
#include "standin_access.h"

namespace e2e {

class PoolFailure {
 public:
  PoolFailure() {
    auto create = module_base_.Symbol<NrxCreateObjectFn>(NRX_CREATE_OBJECT_SYMBOL);
    void* pool = nullptr;
    if (create != nullptr && create(&IID_INrxMemoryPool, &pool) == NRX_S_OK) {
      probe_pool_ = static_cast<INrxMemoryPool*>(pool);
    }
  }
  ~PoolFailure() {
    if (fail_at_ != nullptr) fail_at_(0);
    if (probe_pool_ != nullptr) probe_pool_->Release();
  }
  PoolFailure(const PoolFailure&) = delete;
  PoolFailure& operator=(const PoolFailure&) = delete;

  // False when the stand-in cannot be made to fail.
  bool Available() const { return fail_at_ != nullptr && probe_pool_ != nullptr; }
  // Makes the n-th allocation from now fail; 0 disarms.
  void FailAt(long n) const { fail_at_(n); }
  // Whether the armed failure is still to come: the next allocation is the one it hits
  // exactly when the call made fewer than n allocations. A probe allocation finds out.
  bool StillArmed() const {
    void* block = probe_pool_->Alloc(16);
    probe_pool_->Free(block);
    return block == nullptr;
  }

 private:
  testing_support::StandIn module_base_{"modules/libmodule_base.so"};
  decltype(&NrxStandInPoolFailAt) fail_at_ =
      module_base_.Symbol<decltype(&NrxStandInPoolFailAt)>("NrxStandInPoolFailAt");
  INrxMemoryPool* probe_pool_ = nullptr;
};

}  // namespace e2e

#endif  // TESTS_E2E_POOL_FAILURE_H_
