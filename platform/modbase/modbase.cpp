// Stand-in of the module "module.base": start-up, utils, module configuration, special
// values, the memory pool, memory and file digests, the log, files, the XML reader and the
// worker pool.
// Installation layout assumed: this file is R/modules/libmodule_base.so under the SDK root R
// that the library names in NRX_SDKROOTPATH (absolute, ending in '/'); configuration files
// lie in R/conf/, logs in R/log/, and the log configuration "jzlog.dat" in R.
#include <atomic>
#include <string>

#include "file_hash.h"
#include "log_file.h"
#include "mem_hash.h"
#include "memory_pool.h"
#include "module_config.h"
#include "module_events.h"
#include "nrx_base.h"
#include "posix_file.h"
#include "special_value.h"
#include "standin_factory.h"
#include "standin_object.h"
#include "thread_pool.h"
#include "utils.h"
#include "xml_document.h"

namespace {

// The set-up step after the runtime has started; there is nothing to set up.
class Startup final : public standin::Object<INrxStartup, IID_INrxStartup> {
 public:
  HRESULT Setup(uint32_t, uint64_t) override {
    standin::BumpModuleEvent("startup.setup");
    return NRX_S_OK;
  }
};

const standin::FactoryEntry kObjects[] = {
    {&IID_INrxStartup, standin::NewObject<Startup>},
    {&IID_INrxUtils, standin::NewObject<standin::Utils>},
    {&IID_INrxModuleConfig, standin::NewObject<standin::ModuleConfig>},
    {&IID_ISpecialValue, standin::NewObject<standin::SpecialValue>},
    {&IID_INrxMemoryPool, standin::NewObject<standin::MemoryPool>},
    {&IID_INrxMemHash, standin::NewObject<standin::MemHash>},
    {&IID_INrxFileHash, standin::NewObject<standin::FileHash>},
    {&IID_IThreadPool, standin::NewObject<standin::ThreadPool>},
    {&IID_INrxLog, standin::NewObject<standin::LogFile>},
    {&IID_INrxFile, standin::NewObject<standin::PosixFile>},
    {&IID_INrxXmlDocument, standin::NewObject<standin::XmlDocument>},
    {&IID_NrxBaseModuleObject, standin::NewObject<standin::HeldObject<IID_NrxBaseModuleObject>>},
};

// Test switches: while set, the object is not made (NrxStandInBaseObjectFail).
std::atomic<int> g_fail_file_hash{0};
std::atomic<int> g_fail_special_value{0};

bool IsFailing(const IID& iid) {
  return (iid == IID_INrxFileHash && g_fail_file_hash) ||
         (iid == IID_ISpecialValue && g_fail_special_value);
}

}  // namespace

extern "C" HRESULT CreateNrxObject(const IID* iid, void** out) {
  if (iid != nullptr && out != nullptr && IsFailing(*iid)) {
    *out = nullptr;
    return NRX_E_NOINTERFACE;
  }
  return standin::CreateFromTable(kObjects, iid, out);
}

extern "C" NRX_STANDIN_EXPORT void NrxStandInBaseObjectFail(const char* object, int fail) {
  if (object == nullptr) return;
  const std::string name = object;
  if (name == "filehash") g_fail_file_hash = fail;
  if (name == "specialvalue") g_fail_special_value = fail;
}
