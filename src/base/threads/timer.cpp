/*
 * Waits out a number of seconds on a private thread, then calls one action, unless destruction
 * stops the io_context first. The constructor starts the thread, which arms the timer and runs the
 * loop; the destructor stops that loop and joins.
 */
#include "base/threads/timer.h"

#include <boost/asio/deadline_timer.hpp>
#include <boost/asio/placeholders.hpp>
#include <boost/bind/bind.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <utility>

#include "base/logging/logger.h"
#include "hullapi/hullapi_string.h"
#include "update/update_manage.h"

CTimer::CTimer(unsigned long seconds) : CTimer(seconds, &CJzUpdateManage::NotifyUpdateTimeout) {}

// The thread is the last member declared, so the action and the io_context are already built when
// Run starts using them.
CTimer::CTimer(unsigned long seconds, std::function<void()> on_expiry)
    : on_expiry_(std::move(on_expiry)),
      thread_(std::make_unique<std::thread>(&CTimer::Run, this, seconds)) {}

CTimer::~CTimer() {
  // A stopped io_context runs no further handler: a pending expiry is dropped unhandled.
  io_context_.stop();
  thread_->join();
  thread_.reset();
}

void CTimer::Run(unsigned long seconds) {
  boost::asio::deadline_timer timer(io_context_);
  timer.expires_from_now(boost::posix_time::seconds(static_cast<long>(seconds)));
  timer.async_wait(boost::bind(&CTimer::OnTimer, this, boost::asio::placeholders::error));
  // Returns on its own after the single wait's handler, since nothing else is queued.
  io_context_.run();
}

void CTimer::OnTimer(const boost::system::error_code& error) {
  if (error.value() != 0) {
    CLogStream<LOG_ERROR>() << L"time check fialed" << error.value() << L"],msg["
                            << Utf8ToW(error.message().c_str()) << L"]\n";
    return;
  }
  if (on_expiry_) on_expiry_();
}
