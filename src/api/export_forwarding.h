// The two shapes of an exported function that forwards to a front object.
#ifndef API_EXPORT_FORWARDING_H_
#define API_EXPORT_FORWARDING_H_

#include <new>

#include "api/scan_result_record.h"
#include "jzsdk/jzsdk.h"

// The record of the result that `call` answers for `object`; null without an object or a
// result. Never throws.
template <class Object, class Call>
ScanResultRecord* RecordOfAnswer(Object* object, Call call) noexcept {
  try {
    return object != nullptr ? CreateScanResultRecord(call(object)) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

// Hands `call` the object and a heap copy of `context`, which the trampoline deletes; without
// an object, or without memory for the copy, cb(null, user) at once on this thread. Never
// throws.
template <class Context, class Object, class Call>
void ForwardWithContext(Object* object, const Context& context, ResultCallBackFunc cb, void* user,
                        Call call) noexcept {
  try {
    if (object != nullptr) {
      if (auto* copy = new (std::nothrow) Context(context)) {
        call(object, copy);
        return;
      }
    }
    if (cb != nullptr) cb(nullptr, user);
  } catch (...) {
    // Nothing crosses to the host.
  }
}

#endif  // API_EXPORT_FORWARDING_H_
