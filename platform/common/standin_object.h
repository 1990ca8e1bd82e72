// Reference counting and interface lookup shared by every stand-in object.
#ifndef PLATFORM_COMMON_STANDIN_OBJECT_H_
#define PLATFORM_COMMON_STANDIN_OBJECT_H_

#include <atomic>
#include <cstdint>

#include "nrx_object.h"

namespace standin {

// Base of every stand-in object: it implements the table `Interface` (ISmartUnknown for
// objects that are only held), answers the interface id `kId` and IID_ISmartUnknown, starts
// with one reference and deletes itself when the last one is released. The count is atomic,
// so references may be taken and dropped from any thread.
template <class Interface, const IID& kId>
class Object : public Interface {
 public:
  using InterfaceType = Interface;

  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t AddRef() override { return references_.fetch_add(1) + 1; }

  uint32_t Release() override {
    const uint32_t left = references_.fetch_sub(1) - 1;
    if (left == 0) {
      delete this;
    }
    return left;
  }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (out == nullptr) {
      return NRX_E_INVALIDARG;
    }
    if (iid != kId && iid != IID_ISmartUnknown) {
      return NRX_E_NOINTERFACE;
    }
    AddRef();
    *out = static_cast<Interface*>(this);
    return NRX_S_OK;
  }

 protected:
  // Virtual so that Release destroys the whole derived object.
  virtual ~Object() = default;

 private:
  std::atomic<uint32_t> references_{1};
};

// An Object that also implements the further interfaces `Parts` of the same object, such as
// a file's control. QueryInterface answers each part under the id bound to it with
// NRX_BIND_IID; the parts share the object's one reference count.
template <class Interface, const IID& kId, class... Parts>
class ObjectWithParts : public Object<Interface, kId>, public Parts... {
  using Base = Object<Interface, kId>;

 public:
  // One overrider for the root operations of every base.
  uint32_t AddRef() override { return Base::AddRef(); }
  uint32_t Release() override { return Base::Release(); }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    void* part = PartWithId(iid);
    if (part == nullptr || out == nullptr) {
      return Base::QueryInterface(iid, out);
    }
    AddRef();
    *out = part;
    return NRX_S_OK;
  }

 private:
  // The part whose bound id is `iid`, or null; the parts' ids differ from each other.
  void* PartWithId(const IID& iid) {
    void* part = nullptr;
    ((part = iid == *_nrx_object_IIID<Parts>::GetIID() ? static_cast<Parts*>(this) : part), ...);
    return part;
  }
};

// An object that the library creates and holds but never calls.
template <const IID& kId>
using HeldObject = Object<ISmartUnknown, kId>;

}  // namespace standin

#endif  // PLATFORM_COMMON_STANDIN_OBJECT_H_
