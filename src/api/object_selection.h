// Which front object an interface id selects.
#ifndef API_OBJECT_SELECTION_H_
#define API_OBJECT_SELECTION_H_

// The kinds of front object behind the interface ids.
enum class JzObjectKind {
  kNone,             // no known id
  kScanEngine,       // JZ_IID_SCAN_ENGINE, JZ_IID_SCAN_ENGINE_EX
  kHandle,           // JZ_IID_HANDLE, JZ_IID_HANDLE_EX
  kFileRecognition,  // JZ_IID_FILE_RECOGNITION
};

// Compares the 16 bytes at `iid` with the scan engine ids, then the handling ids, then the
// recognition id, and answers the first kind that matches; kNone for any other id and for
// null. Safe for concurrent use.
JzObjectKind SelectObjectKind(const void* iid);

#endif  // API_OBJECT_SELECTION_H_
