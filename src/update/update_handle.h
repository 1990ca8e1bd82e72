// The update handler interface through which the update manager keeps the library and
// its engines current.
#ifndef UPDATE_UPDATE_HANDLE_H_
#define UPDATE_UPDATE_HANDLE_H_

// One way of updating, owned by the update manager and destroyed through this interface.
class IUpdateHandle {
 public:
  virtual ~IUpdateHandle() = default;
};

#endif  // UPDATE_UPDATE_HANDLE_H_
