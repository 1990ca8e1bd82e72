// The update handler interface through which the update manager keeps the library and
// its engines current.
#ifndef UPDATE_UPDATE_HANDLE_H_
#define UPDATE_UPDATE_HANDLE_H_

#include <string>

#include "jzsdk/jzsdk.h"

// One way of updating, owned by the update manager and destroyed through this interface.
// The calls other than the update codes come on the thread that initialises and releases the
// front object, one at a time.
class IUpdateHandle {
 public:
  // Prepares the handler with the two identity texts; true when it is ready to Start.
  virtual bool Init(std::string identity_a, std::string identity_b) = 0;
  // Stops the handler and gives back everything Init made.
  virtual void Uninit() = 0;
  // Starts the update worker; true.
  virtual bool Start() = 0;
  // Ends the worker, and with it any update that runs; returns when it has ended.
  virtual void Stop() = 0;
  // The callback that learns the update codes (not owned; may be null).
  virtual void SetCallback(ISDKUpdateCallback* callback) = 0;
  // UTF-8 versions of the basic module and of the engines with their virus library; empty
  // when unknown. Valid until Uninit.
  virtual const char* GetBasicVersion() = 0;
  virtual const char* GetEngineVersion() = 0;
  virtual ~IUpdateHandle() = default;
};

#endif  // UPDATE_UPDATE_HANDLE_H_
