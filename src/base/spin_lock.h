// Scoped busy-wait lock over a one-byte atomic flag.
#ifndef BASE_SPIN_LOCK_H_
#define BASE_SPIN_LOCK_H_

#include <atomic>

namespace Base {

// Spins until it has set the flag (never sleeps or yields) and clears it on destruction
// with a sequentially consistent store, which already orders everything the holder did
// before any later taker. Not recursive: taking a flag the thread holds spins forever.
class CAutoSpinLock {
 public:
  explicit CAutoSpinLock(std::atomic<bool>& flag) : flag_(flag) {
    while (flag_.exchange(true)) {
      __builtin_ia32_pause();
    }
  }
  ~CAutoSpinLock() { flag_.store(false); }
  CAutoSpinLock(const CAutoSpinLock&) = delete;
  CAutoSpinLock& operator=(const CAutoSpinLock&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace Base

#endif  // BASE_SPIN_LOCK_H_
