// Base classes and creators of the library's own COM-like objects.
#ifndef BASE_OBJECT_NRX_OBJECT_IMPL_H_
#define BASE_OBJECT_NRX_OBJECT_IMPL_H_

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "base/object/nrx_smart_ptr.h"
#include "nrx_object.h"

namespace Base {

// Locking policy that takes no lock.
struct empty_locker {};

// Empty base of classes that must not be copied.
class CNonCopyable {
 public:
  CNonCopyable(const CNonCopyable&) = delete;
  CNonCopyable& operator=(const CNonCopyable&) = delete;

 protected:
  CNonCopyable() = default;
  ~CNonCopyable() = default;
};

// Reference count and destruction hook shared by every implementation class. The count
// is a sequentially consistent atomic; only the Release that reaches 0 destroys.
class CNrxObjectBase {
 public:
  CNrxObjectBase(const CNrxObjectBase&) = delete;
  CNrxObjectBase& operator=(const CNrxObjectBase&) = delete;

  // Runs just before destruction, while the object is still whole.
  virtual void FinalRelease() {}
  // Destroys the object through its class's creator.
  virtual void Destroy() = 0;

  uint32_t InternalAddRef() { return ++reference_count_; }
  uint32_t InternalRelease() {
    uint32_t count = --reference_count_;
    if (count == 0) {
      FinalRelease();
      Destroy();
    }
    return count;
  }

 protected:
  CNrxObjectBase() = default;
  virtual ~CNrxObjectBase() = default;

 private:
  std::atomic<uint32_t> reference_count_{0};
};

// Creator over ordinary allocation. A class without a user-written constructor starts
// zero-filled.
template <class T>
struct default_object_creator {
  template <class... Args>
  static T* Create(Args&&... args) {
    return new T(std::forward<Args>(args)...);
  }
  static void Destroy(T* object) { delete object; }
};

// Implementation base over a locking policy L and a creator C, which makes and destroys
// the objects of T.
template <class T, class L, class C>
class CNrxObjectImpl : public CNrxObjectBase, public L {
 public:
  void Destroy() override { C::Destroy(static_cast<T*>(this)); }

  // Creates an object and hands its ISmartUnknown part to *out with count 1.
  // NRX_E_INVALIDARG for a null out, NRX_E_OUTOFMEMORY when the creator gives nothing or
  // the constructor throws; nothing is thrown.
  template <class... Args>
  static HRESULT CreateInstance(ISmartUnknown** out, Args&&... args) {
    if (out == nullptr) return NRX_E_INVALIDARG;
    T* object = nullptr;
    try {
      object = C::Create(std::forward<Args>(args)...);
    } catch (...) {
      return NRX_E_OUTOFMEMORY;
    }
    if (object == nullptr) return NRX_E_OUTOFMEMORY;
    _nrx_smart_ptr_t<ISmartUnknown> unknown;
    HRESULT code = object->QueryInterface(
        IID_ISmartUnknown, reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf()));
    if (NrxFailed(static_cast<uint32_t>(code))) {
      C::Destroy(object);  // never referenced, so nobody else can free it
      return code;
    }
    *out = unknown.Detach();
    return NRX_S_OK;
  }

 protected:
  CNrxObjectImpl() = default;
};

// An implementation class with one interface part I: the part's AddRef and Release run
// the object's own count. T supplies QueryInterface (usually through AnswerInterface).
template <class T, class I, class C>
class CNrxInterfaceImpl : public CNrxObjectImpl<T, empty_locker, C>, public I {
 public:
  uint32_t AddRef() override { return this->InternalAddRef(); }
  uint32_t Release() override { return this->InternalRelease(); }
};

// QueryInterface of a class with one interface part: answers `part`, counted, for any of
// `ids` (compared by value, in order), and NRX_E_NOINTERFACE with *out untouched otherwise.
// A null `out` answers NRX_E_INVALIDARG and touches nothing: plug-ins call these objects
// through their tables, and a careless one must not crash the library.
template <class Object, class Part>
HRESULT AnswerInterface(Object* object, Part* part, const IID& iid, void** out,
                        std::initializer_list<const IID*> ids) {
  if (out == nullptr) return NRX_E_INVALIDARG;
  for (const IID* id : ids) {
    if (*id == iid) {
      *out = part;
      object->InternalAddRef();
      return NRX_S_OK;
    }
  }
  return NRX_E_NOINTERFACE;
}

// Creates a T and keeps its I part in `out`: NRX_S_OK when `out` holds the object,
// NRX_E_NOINTERFACE otherwise (a failed creation included).
template <class T, class I, class... Args>
HRESULT MakeObject(_nrx_smart_ptr_t<I>& out, Args&&... args) {
  _nrx_smart_ptr_t<ISmartUnknown> unknown;
  T::CreateInstance(unknown.ReleaseAndGetAddressOf(), std::forward<Args>(args)...);
  out = unknown;
  return out ? NRX_S_OK : NRX_E_NOINTERFACE;
}

}  // namespace Base

using Base::MakeObject;

#endif  // BASE_OBJECT_NRX_OBJECT_IMPL_H_
