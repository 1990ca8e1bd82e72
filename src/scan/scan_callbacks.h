// The parties a scan item points back to while it is worked on: the scan manager's step
// callback, the handling manager's callback and the result object under handling. Their
// interfaces belong to those components; an item only stores the pointers, uncounted.
#ifndef SCAN_SCAN_CALLBACKS_H_
#define SCAN_SCAN_CALLBACKS_H_

class ISCanCallBack;
class IHandleCallBack;
class IJzResult;

#endif  // SCAN_SCAN_CALLBACKS_H_
