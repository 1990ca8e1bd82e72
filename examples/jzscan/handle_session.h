// The process-wide handling object for one run of jzscan --handle or --handle-path.
#ifndef EXAMPLES_JZSCAN_HANDLE_SESSION_H_
#define EXAMPLES_JZSCAN_HANDLE_SESSION_H_

#include <string>

namespace jzscan {

// Creates and initialises the handling object in Start, after the scan engine, and
// releases it on destruction, before the scan engine goes. Every handling request must
// have been answered before the session ends.
class HandleSession {
 public:
  HandleSession() = default;
  HandleSession(const HandleSession&) = delete;
  HandleSession& operator=(const HandleSession&) = delete;
  ~HandleSession();

  // True when handling is ready; otherwise the failing call and its code are reported on
  // stderr.
  bool Start(const std::string& config);

 private:
  bool created_ = false;
};

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_HANDLE_SESSION_H_
