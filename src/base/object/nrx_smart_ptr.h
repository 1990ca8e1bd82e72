// The interface smart pointer every component keeps and passes interfaces with.
#ifndef BASE_OBJECT_NRX_SMART_PTR_H_
#define BASE_OBJECT_NRX_SMART_PTR_H_

#include <cstddef>
#include <type_traits>

#include "nrx_object.h"

namespace NrxBase {
class CModuleObject;
}

// Holds one counted reference to an interface I, or nothing. References are added and
// dropped through the interface's ISmartUnknown part, which for IASBundle is its second
// base. Filling from another interface goes through QueryInterface with I's id
// (_nrx_object_IIID<I>). Not safe for concurrent change of one instance; distinct
// instances over one object may live on different threads.
template <class I>
class _nrx_smart_ptr_t {
 public:
  static const IID* GetIID() { return _nrx_object_IIID<I>::GetIID(); }

  _nrx_smart_ptr_t() noexcept = default;
  _nrx_smart_ptr_t(std::nullptr_t) noexcept {}
  _nrx_smart_ptr_t(I* pointer) noexcept : pointer_(pointer) { AddRef(); }
  _nrx_smart_ptr_t(const _nrx_smart_ptr_t& other) noexcept : pointer_(other.pointer_) { AddRef(); }
  _nrx_smart_ptr_t(_nrx_smart_ptr_t&& other) noexcept : pointer_(other.pointer_) {
    other.pointer_ = nullptr;
  }
  // From another interface or an implementation class: by query; empty when the source
  // is null or does not answer I.
  template <class J, class = std::enable_if_t<!std::is_same_v<J, I>>>
  _nrx_smart_ptr_t(_nrx_smart_ptr_t<J> source) {
    QueryFrom(source.Get());
  }
  template <class J, class = std::enable_if_t<!std::is_convertible_v<J*, I*>>>
  explicit _nrx_smart_ptr_t(J* source) {
    QueryFrom(source);
  }
  // Created by a module object of the base library; empty when creation fails.
  template <class Module, class = std::enable_if_t<std::is_same_v<Module, NrxBase::CModuleObject>>>
  explicit _nrx_smart_ptr_t(Module& module) {
    module.CreateInstance(*this);
  }

  ~_nrx_smart_ptr_t() { InternalRelease(); }

  // The new reference is taken before the old one is dropped.
  _nrx_smart_ptr_t& operator=(I* pointer) noexcept {
    if (pointer != pointer_) {
      I* old = pointer_;
      pointer_ = pointer;
      AddRef();
      if (old != nullptr) Unknown(old)->Release();
    }
    return *this;
  }
  _nrx_smart_ptr_t& operator=(std::nullptr_t) noexcept { return *this = static_cast<I*>(nullptr); }
  _nrx_smart_ptr_t& operator=(const _nrx_smart_ptr_t& other) noexcept {
    return *this = other.pointer_;
  }
  // Moving a pointer onto itself keeps both references.
  _nrx_smart_ptr_t& operator=(_nrx_smart_ptr_t&& other) noexcept {
    if (other.pointer_ != pointer_) {
      I* old = pointer_;
      pointer_ = other.pointer_;
      other.pointer_ = nullptr;
      if (old != nullptr) Unknown(old)->Release();
    }
    return *this;
  }
  // By query: the source is a counted copy that keeps its own reference throughout.
  template <class J, class = std::enable_if_t<!std::is_same_v<J, I>>>
  _nrx_smart_ptr_t& operator=(_nrx_smart_ptr_t<J> source) {
    QueryFrom(source.Get());
    return *this;
  }

  // Adds a reference to the held object; the pointer is unchanged.
  void AddRef() const noexcept {
    if (pointer_ != nullptr) Unknown(pointer_)->AddRef();
  }
  // Drops the held reference and empties.
  void Release() noexcept { Attach(nullptr); }
  // Takes over a reference the caller already owns.
  void Attach(I* pointer) noexcept {
    InternalRelease();
    pointer_ = pointer;
  }
  // Hands the reference to the caller and empties without releasing.
  I* Detach() noexcept {
    I* pointer = pointer_;
    pointer_ = nullptr;
    return pointer;
  }
  // Empties, then gives the field's address to a callee that stores a counted pointer.
  I** ReleaseAndGetAddressOf() noexcept {
    Attach(nullptr);
    return &pointer_;
  }
  I*& GetInterfacePtr() noexcept { return pointer_; }

  I* Get() const noexcept { return pointer_; }
  I* operator->() const noexcept { return pointer_; }
  operator I*() const noexcept { return pointer_; }
  explicit operator bool() const noexcept { return pointer_ != nullptr; }
  bool operator==(std::nullptr_t) const noexcept { return pointer_ == nullptr; }
  bool operator!=(std::nullptr_t) const noexcept { return pointer_ != nullptr; }

  // Replaces the held pointer with the source's answer for I; NRX_E_NOINTERFACE (and
  // empty) for a null source or one that lacks I.
  template <class Source>
  HRESULT QueryFrom(Source* source) {
    if (source == nullptr) {
      *this = nullptr;
      return NRX_E_NOINTERFACE;
    }
    I* answer = nullptr;
    HRESULT code = source->QueryInterface(*GetIID(), reinterpret_cast<void**>(&answer));
    Attach(NrxSucceeded(static_cast<uint32_t>(code)) ? answer : nullptr);
    return code;
  }

 private:
  static ISmartUnknown* Unknown(I* pointer) noexcept {
    return static_cast<ISmartUnknown*>(pointer);
  }
  void InternalRelease() noexcept {
    if (pointer_ != nullptr) Unknown(pointer_)->Release();
  }

  I* pointer_ = nullptr;
};

template <class I>
bool operator==(std::nullptr_t, const _nrx_smart_ptr_t<I>& pointer) noexcept {
  return pointer == nullptr;
}
template <class I>
bool operator!=(std::nullptr_t, const _nrx_smart_ptr_t<I>& pointer) noexcept {
  return pointer != nullptr;
}

#endif  // BASE_OBJECT_NRX_SMART_PTR_H_
