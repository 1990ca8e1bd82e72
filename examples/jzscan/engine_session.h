// The process-wide scan engine for one run of jzscan.
#ifndef EXAMPLES_JZSCAN_ENGINE_SESSION_H_
#define EXAMPLES_JZSCAN_ENGINE_SESSION_H_

#include <string>

namespace jzscan {

// Creates and initialises the scan engine in Start and releases it on destruction.
// Release must not overlap other calls, so every asynchronous request must have been
// answered before the session ends.
class EngineSession {
 public:
  EngineSession() = default;
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;
  ~EngineSession();

  // True when the engine is ready to scan; otherwise the failing call and its code are
  // reported on stderr.
  bool Start(const std::string& config);

 private:
  bool created_ = false;
};

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_ENGINE_SESSION_H_
