// Scoped busy-wait lock over a one-byte atomic flag.
#ifndef BASE_OBJECT_SPIN_LOCK_H_
#define BASE_OBJECT_SPIN_LOCK_H_

#include <atomic>

namespace Base {

// Spins until it has set the flag (never sleeps or yields) and clears it on destruction
// with a sequentially consistent store, which already orders everything the holder did
// before any later taker. Not recursive: taking a flag the thread holds spins forever.
// Between attempts a waiter only reads the flag, so waiters do not keep taking the flag's
// cache line (or, under ThreadSanitizer, its lock) away from the holder that must clear it.
class CAutoSpinLock {
 public:
  explicit CAutoSpinLock(std::atomic<bool>& flag) : flag_(flag) {
    while (flag_.exchange(true)) {
      while (flag_.load(std::memory_order_relaxed)) __builtin_ia32_pause();
    }
  }
  ~CAutoSpinLock() { flag_.store(false); }
  CAutoSpinLock(const CAutoSpinLock&) = delete;
  CAutoSpinLock& operator=(const CAutoSpinLock&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace Base

#endif  // BASE_OBJECT_SPIN_LOCK_H_
