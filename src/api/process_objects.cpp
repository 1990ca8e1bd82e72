/*
 * Holds one process-wide object per kind in a slot and also makes private objects that no slot
 * records. The exported kind functions switch on the kind and pass the slot a maker function.
 * Readers load the pointer without a lock, while creation and release of a kind are serialised by
 * its slot's mutex, so work on one kind does not block another.
 */
#include "api/process_objects.h"

#include <atomic>
#include <mutex>
#include <new>
#include <type_traits>

#include "api/front_object_factory.h"
#include "api/jz_scan_engine_impl.h"
#include "jzsdk/jzsdk.h"

namespace {

// One kind's object pointer with its own mutex. Both are trivially destructible, so the
// objects outlive the library's unload untouched.
template <class T>
struct ProcessSlot {
  std::atomic<T*> object{nullptr};
  std::mutex mutex;

  // The first load skips the lock once the object exists. The second, under the lock, stops two
  // threads that both saw null from making two objects. If make returns null, the slot stays empty
  // and a later call tries again.
  template <class Make>
  void Ensure(Make make) {
    if (object.load() != nullptr) return;
    std::lock_guard<std::mutex> lock(mutex);
    if (object.load() == nullptr) object.store(make());
  }
  // The mutex stays held while the object releases itself, so an Ensure that finds the slot empty
  // waits for the old object to finish before it makes a new one.
  void Release() {
    if (object.load() == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex);
    // Cleared first, so that no call that starts now finds the object that is going.
    if (T* current = object.exchange(nullptr)) current->Release();
  }
};

static_assert(std::is_trivially_destructible_v<ProcessSlot<CJzScanEngineImpl>>,
              "the process-wide objects are left alone at unload");

ProcessSlot<CJzScanEngineImpl> scan_engine_slot;
ProcessSlot<IJzHandleEx> handle_slot;
ProcessSlot<IJZFileRecognition> recognition_slot;

CJzScanEngineImpl* NewScanEngine() { return new (std::nothrow) CJzScanEngineImpl(); }
IJzHandleEx* NewHandle() { return FrontObjectFactory().NewHandleObject(); }
IJZFileRecognition* NewFileRecognition() { return FrontObjectFactory().NewFileRecognitionObject(); }

}  // namespace

CJzScanEngineImpl* ProcessScanEngine() { return scan_engine_slot.object.load(); }
IJzHandleEx* ProcessHandle() { return handle_slot.object.load(); }
IJZFileRecognition* ProcessFileRecognition() { return recognition_slot.object.load(); }

void EnsureProcessObject(JzObjectKind kind) {
  switch (kind) {
    case JzObjectKind::kScanEngine:
      scan_engine_slot.Ensure(NewScanEngine);
      return;
    case JzObjectKind::kHandle:
      handle_slot.Ensure(NewHandle);
      return;
    case JzObjectKind::kFileRecognition:
      recognition_slot.Ensure(NewFileRecognition);
      return;
    case JzObjectKind::kNone:
      return;
  }
}

void ReleaseProcessObject(JzObjectKind kind) {
  switch (kind) {
    case JzObjectKind::kScanEngine:
      // Refused before the slot is cleared: the object stays the process-wide one.
      if (CJzScanEngineImpl::RefusesReleaseHere()) return;
      scan_engine_slot.Release();
      return;
    case JzObjectKind::kHandle:
      handle_slot.Release();
      return;
    case JzObjectKind::kFileRecognition:
      recognition_slot.Release();
      return;
    case JzObjectKind::kNone:
      return;
  }
}

void* CreatePrivateObject(JzObjectKind kind) {
  switch (kind) {
    case JzObjectKind::kScanEngine:
      // The cast fixes which base the void pointer addresses: the class has two interface bases,
      // and the caller can only convert back to the one stored here. Null stays null.
      return static_cast<IJzScanEngineEx*>(NewScanEngine());
    case JzObjectKind::kHandle:
      return NewHandle();
    case JzObjectKind::kFileRecognition:
      return NewFileRecognition();
    case JzObjectKind::kNone:
      return nullptr;
  }
  return nullptr;
}
