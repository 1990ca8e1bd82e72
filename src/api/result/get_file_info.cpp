#include "api/result/get_file_info.h"

#include <cstdint>
#include <memory>

#include "base/loader/hull_loader.h"
#include "base/loader/module_object.h"
#include "base/loader/public_helper.h"
#include "base/object/nrx_smart_ptr.h"
#include "base/object/single_instance.h"
#include "base/streams/stream_by_bapi.h"
#include "hullapi/hullapi_string.h"
#include "nrx_base.h"

namespace {

constexpr int kNoFileType = -1;
// A type query reads a few bytes near the start of the file: the small cache suffices.
constexpr bool kLargeCache = false;

// The directory part of a module path, without the trailing '/'.
std::wstring ParentDirectory(const std::wstring& path) {
  const size_t slash = path.rfind(L'/');
  if (slash == std::wstring::npos) return std::wstring();
  return slash == 0 ? std::wstring(L"/") : path.substr(0, slash);
}

template <class Fn>
Fn Resolve(void* handle, const char* name) {
  return reinterpret_cast<Fn>(CPublicHelper::GetProcAddress(handle, name));
}

}  // namespace

CGetFileInfo::CGetFileInfo() { EnsureLoaded(); }

CGetFileInfo* CGetFileInfo::GetInstance() {
  try {
    return Base::single_instance<CGetFileInfo>::instance();
  } catch (...) {
    return nullptr;
  }
}

bool CGetFileInfo::EnsureLoaded() noexcept {
  if (loaded_.load(std::memory_order_acquire)) return true;
  try {
    std::lock_guard<std::mutex> lock(load_mutex_);
    if (loaded_.load(std::memory_order_relaxed)) return true;
    if (!Load()) return false;
    loaded_.store(true, std::memory_order_release);
    return true;
  } catch (...) {
    return false;  // out of memory: the next query tries again
  }
}

bool CGetFileInfo::Load() {
  // The module configuration of "module.base" is there only while the base library is up.
  NrxBase::CModuleObject module_base(NRX_MODULE_BASE);
  _nrx_smart_ptr_t<INrxModuleConfig> config(module_base);
  if (!config) return false;
  const wchar_t* path = config->GetModulePath(NRX_MODULE_FILETYPE);
  if (path == nullptr) return true;
  std::string module_dir = WToUtf8(ParentDirectory(path).c_str());
  void* handle = Base::GetModuleHandleByName(NRX_MODULE_FILETYPE);
  if (handle == nullptr) return true;
  module_dir_ = std::move(module_dir);
  // GetTypeExW is looked up only without GetTypeEx, GetTypeW only without GetTypeExW, and
  // GetTypeBuffer only without GetTypeBufferEx. GetType prefers them in that order, so any
  // one path entry found is enough for path queries.
  GetTypeEx = Resolve<NrxGetTypeExFn>(handle, kNrxGetTypeEx);
  if (GetTypeEx == nullptr) GetTypeExW = Resolve<NrxGetTypeExWFn>(handle, kNrxGetTypeExW);
  if (GetTypeExW == nullptr) GetTypeW = Resolve<NrxGetTypeWFn>(handle, kNrxGetTypeW);
  GetTypeBufferEx = Resolve<NrxGetTypeBufferExFn>(handle, kNrxGetTypeBufferEx);
  if (GetTypeBufferEx == nullptr)
    GetTypeBuffer = Resolve<NrxGetTypeBufferFn>(handle, kNrxGetTypeBuffer);
  return true;
}

int CGetFileInfo::GetType(const wchar_t* path) {
  if (path == nullptr || !EnsureLoaded()) return kNoFileType;
  uint64_t out = 0;
  if (GetTypeEx != nullptr) {
    std::shared_ptr<ITStream> stream = CStreamByBapi::Create(path, kLargeCache);
    if (!stream) return kNoFileType;
    return GetTypeEx(module_dir_.c_str(), stream.get(), &out);
  }
  if (GetTypeExW != nullptr) return GetTypeExW(module_dir_.c_str(), path, &out);
  if (GetTypeW != nullptr) return GetTypeW(path, &out);
  return kNoFileType;
}

int CGetFileInfo::GetBufferType(const void* buffer, unsigned length) {
  if (buffer == nullptr || !EnsureLoaded()) return kNoFileType;
  uint64_t out = 0;
  if (GetTypeBufferEx != nullptr) return GetTypeBufferEx(module_dir_.c_str(), buffer, length, &out);
  if (GetTypeBuffer != nullptr) return GetTypeBuffer(buffer, length, &out);
  return kNoFileType;
}
