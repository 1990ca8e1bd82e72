// The observer of the scan control state.
#ifndef SCAN_MANAGER_CONTROL_OBSERVER_H_
#define SCAN_MANAGER_CONTROL_OBSERVER_H_

// Told about every accepted setting of the control state, on the thread that set it, in
// the order the observers were added. The answer is ignored.
class IControlObserver {
 public:
  virtual int OnControlStateChanged(int state) = 0;

 protected:
  ~IControlObserver() = default;
};

#endif  // SCAN_MANAGER_CONTROL_OBSERVER_H_
