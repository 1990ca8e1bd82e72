// The process-wide front objects that the exported functions reach, and the private ones
// that CreateInstance hands out.
#ifndef API_PROCESS_OBJECTS_H_
#define API_PROCESS_OBJECTS_H_

#include "api/object_selection.h"

class CJzScanEngineImpl;
class IJzHandleEx;
class IJZFileRecognition;

// The process-wide object of each kind, or null while absent. Read without a lock: the host
// must not release a kind while other calls on it run.
CJzScanEngineImpl* ProcessScanEngine();
IJzHandleEx* ProcessHandle();
IJZFileRecognition* ProcessFileRecognition();

// Creates the process-wide object of `kind` unless it exists, under the kind's own mutex;
// it stays absent when it cannot be made. Nothing for kNone.
void EnsureProcessObject(JzObjectKind kind);
// Under the kind's mutex: the process-wide object's Release (it uninitialises and deletes
// itself), and the kind is absent again. Nothing when absent or for kNone, and nothing for
// the scan engine on a thread that delivers an update (CJzScanEngineImpl::RefusesReleaseHere).
void ReleaseProcessObject(JzObjectKind kind);
// A new private object of `kind`, seen through its first interface (IJzScanEngineEx,
// IJzHandleEx or IJZFileRecognition); null when it cannot be made or for kNone. It is
// registered nowhere.
void* CreatePrivateObject(JzObjectKind kind);

#endif  // API_PROCESS_OBJECTS_H_
