// The watchdog that fires once, a given number of seconds after it is made.
#ifndef BASE_THREADS_TIMER_H_
#define BASE_THREADS_TIMER_H_

#include <boost/asio/io_context.hpp>
#include <boost/system/error_code.hpp>
#include <functional>
#include <memory>
#include <thread>

// Runs one deadline timer on an io_context of its own, on a thread of its own. At expiry
// it hands the update manager its timeout handling (CJzUpdateManage::NotifyUpdateTimeout:
// only a manager that exists is told, none is made). Destroying the timer disarms it: before
// the expiry nothing is called; while the expiry is handled, the destructor waits for it.
// Made and destroyed on one thread.
class CTimer {
 public:
  explicit CTimer(unsigned long seconds);
  // Calls `on_expiry` on the timer thread at expiry instead of the update manager; the
  // seam the tests use. REQUIRES: `on_expiry` does not throw.
  CTimer(unsigned long seconds, std::function<void()> on_expiry);
  ~CTimer();
  CTimer(const CTimer&) = delete;
  CTimer& operator=(const CTimer&) = delete;

  // The wait's completion handler, on the timer thread: logs a failed wait, otherwise
  // calls the expiry action.
  void OnTimer(const boost::system::error_code& error);

 private:
  // The timer thread: arms the timer and runs the io_context until the wait has completed
  // or the io_context is stopped.
  void Run(unsigned long seconds);

  const std::function<void()> on_expiry_;
  boost::asio::io_context io_context_;
  std::unique_ptr<std::thread> thread_;
};

#endif  // BASE_THREADS_TIMER_H_
