/*
 * Creates the module's option and query service objects through empty smart pointers, so a failed
 * creation reaches the caller as an empty pointer, not as an error code.
 */
#include "cloud/cloud_service_objects.h"

#include "base/loader/module_object.h"

namespace {

constexpr wchar_t kCloudServiceModule[] = L"module.cloudservice";

}  // namespace

_nrx_smart_ptr_t<ICloudServiceOptions> CreateCloudServiceOptions() {
  _nrx_smart_ptr_t<ICloudServiceOptions> options;
  NrxBase::CModuleObject(kCloudServiceModule).CreateInstance(options);
  return options;
}

_nrx_smart_ptr_t<ICloudQueryService> CreateCloudQueryService(ICloudServiceOptions* options) {
  _nrx_smart_ptr_t<ICloudQueryService> service;
  NrxBase::CModuleObject(kCloudServiceModule).CreateInstance(service);
  // The null test comes first, because Init is called through the pointer.
  if (service && NrxFailed(static_cast<uint32_t>(service->Init(options)))) service = nullptr;
  return service;
}
