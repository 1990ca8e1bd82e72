/*
 * Gathers base-library objects once per process and uses them to find the product directory and
 * this library's own location. Init does the work under the mutex and sets the flag only after its
 * last step, so a failed attempt can be repeated. Extension queries share that mutex and need only
 * the value object, not a finished Init.
 */
#include "base/loader/public_helper.h"

#include "base/loader/library_handles.h"
#include "base/object/single_instance.h"

namespace {

// Replaces `out` with a new object of `iid` from `module`; true when one came back.
bool CreateFrom(const NrxBase::CModuleObject& module, const IID& iid,
                _nrx_smart_ptr_t<ISmartUnknown>& out) {
  // A success code with a null object counts as a failure.
  HRESULT code = module.CreateInstance(iid, reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
  return NrxSucceeded(static_cast<uint32_t>(code)) && out;
}

}  // namespace

CPublicHelper::~CPublicHelper() {
  base_module_object_.Release();
  module_dir_.clear();
  product_dir_.clear();
  module_location_.clear();
  mem_hash_.Release();
  memory_pool_.Release();
  special_value_.Release();
  hull_module_object_.Release();
  utils_.Release();
}

CPublicHelper* CPublicHelper::Instance() {
  return Base::single_instance<CPublicHelper>::instance();
}

int CPublicHelper::Init(const void* marker) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Once initialised, later calls succeed without looking at their marker.
  if (initialised_) return 0;
  if (!CreateObjects()) {
    ReleaseObjects();
    return -1;
  }
  const wchar_t* product_dir = special_value_->GetProductDir();
  // A null answer becomes an empty string, which the test below treats as a failure.
  product_dir_ = product_dir != nullptr ? product_dir : L"";
  wchar_t location[NRX_MODULE_LOCATION_CAPACITY] = {};
  if (!special_value_->QueryModuleLocation(marker, location) || product_dir_.empty()) {
    ReleaseObjects();
    return -1;
  }
  // Ends the text even if the query filled the whole buffer, so the assignment below cannot read
  // past it.
  location[NRX_MODULE_LOCATION_CAPACITY - 1] = L'\0';
  module_location_ = location;
  size_t slash = module_location_.rfind(L'/');
  if (slash == std::wstring::npos) return -1;  // objects stay held; a later call starts over
  // The slash is kept: for "/opt/app/libx.so" the last one is at 8, and the first 9 characters
  // give "/opt/app/".
  module_dir_ = module_location_.substr(0, slash + 1);
  bool held = CreateFrom(module_base_, IID_NrxBaseModuleObject, base_module_object_);
  if (held) {
    module_base_.CreateInstance(mem_hash_);
    held = static_cast<bool>(mem_hash_);
  }
  if (!held) {
    ReleaseObjects();
    return -1;
  }
  initialised_ = true;
  return 0;
}

// Stops at the first object that cannot be made and leaves the clean-up to Init. The local hull
// module owns nothing, so its end does not unload the library behind the object just created.
bool CPublicHelper::CreateObjects() {
  NrxBase::CModuleObject hull_module(NRX_MODULE_HULLBASE);
  if (!CreateFrom(hull_module, IID_NrxHullModuleObject, hull_module_object_)) return false;
  module_base_.CreateInstance(special_value_);
  if (!special_value_) return false;
  module_base_.CreateInstance(utils_);
  if (!utils_) return false;
  module_base_.CreateInstance(memory_pool_);
  return static_cast<bool>(memory_pool_);
}

// Releases the objects a failed Init made first; the digest object and the module's own
// object stay until they are replaced or the helper goes.
void CPublicHelper::ReleaseObjects() {
  utils_.Release();
  memory_pool_.Release();
  hull_module_object_.Release();
  special_value_.Release();
}

std::wstring CPublicHelper::QueryFileExtension(const wchar_t* path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const wchar_t* extension = special_value_ ? special_value_->GetFileExtension(path) : nullptr;
  return extension != nullptr ? std::wstring(extension) : std::wstring();
}

void* CPublicHelper::GetProcAddress(void* handle, const char* name) {
  // With glibc a null handle is RTLD_DEFAULT, so dlsym would search the whole process instead of
  // failing.
  if (handle == nullptr || name == nullptr) return nullptr;
  void* address = nullptr;
  Base::GetSymbol(handle, name, &address);
  return address;
}
