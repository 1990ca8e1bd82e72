// A mutex that spins a little before it sleeps.
#ifndef PLATFORM_MODBASE_ADAPTIVE_MUTEX_H_
#define PLATFORM_MODBASE_ADAPTIVE_MUTEX_H_

#include <pthread.h>

namespace standin {

// glibc's adaptive mutex: a taker that finds it held spins for a while before it sleeps in
// the kernel. For locks held across one short system call by many threads, where a sleep
// and a wake-up would cost more than the wait. Meets BasicLockable, for std::lock_guard.
class AdaptiveMutex {
 public:
  AdaptiveMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
  }
  ~AdaptiveMutex() { pthread_mutex_destroy(&mutex_); }
  AdaptiveMutex(const AdaptiveMutex&) = delete;
  AdaptiveMutex& operator=(const AdaptiveMutex&) = delete;

  void lock() { pthread_mutex_lock(&mutex_); }
  void unlock() { pthread_mutex_unlock(&mutex_); }

 private:
  pthread_mutex_t mutex_;
};

}  // namespace standin

#endif  // PLATFORM_MODBASE_ADAPTIVE_MUTEX_H_
