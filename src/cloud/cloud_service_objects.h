// The two objects of "module.cloudservice" that the cloud query client works through.
#ifndef CLOUD_CLOUD_SERVICE_OBJECTS_H_
#define CLOUD_CLOUD_SERVICE_OBJECTS_H_

#include "base/object/nrx_smart_ptr.h"
#include "nrx_cloud.h"

// A new option object of the module; empty when the module is not loaded or it makes none.
_nrx_smart_ptr_t<ICloudServiceOptions> CreateCloudServiceOptions();

// A new query service, initialised with `options`; empty when it cannot be made or its
// Init fails.
_nrx_smart_ptr_t<ICloudQueryService> CreateCloudQueryService(ICloudServiceOptions* options);

#endif  // CLOUD_CLOUD_SERVICE_OBJECTS_H_
