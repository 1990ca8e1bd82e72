// Stand-in of the module "module.base": start-up, utils, module configuration, special
// values, the memory pool, memory digests, the log, files and the XML reader.
// Installation layout assumed: this file is R/modules/libmodule_base.so under the SDK root R
// that the library names in NRX_SDKROOTPATH (absolute, ending in '/'); configuration files
// lie in R/conf/, logs in R/log/, and the log configuration "jzlog.dat" in R.
#include "event_counters.h"
#include "log_file.h"
#include "memory_pool.h"
#include "module_config.h"
#include "nrx_base.h"
#include "posix_file.h"
#include "special_value.h"
#include "standin_factory.h"
#include "standin_object.h"
#include "utils.h"
#include "xml_document.h"

namespace {

// Calls seen, for NrxStandInCount. Trivially destructible: objects may be used during exit.
standin::EventCounter g_events[] = {{"startup.setup", {0}}};

// The set-up step after the runtime has started; there is nothing to set up.
class Startup final : public standin::Object<INrxStartup, IID_INrxStartup> {
 public:
  HRESULT Setup(uint32_t, uint64_t) override {
    standin::BumpEvent(g_events, "startup.setup");
    return NRX_S_OK;
  }
};

// Memory digests: none is computed yet.
class MemHash final : public standin::Object<INrxMemHash, IID_INrxMemHash> {
 public:
  void Reserved1() override {}
  HRESULT DigestBuffer(const void*, int, int, wchar_t*) override { return NRX_E_NOTIMPL; }
};

const standin::FactoryEntry kObjects[] = {
    {&IID_INrxStartup, standin::NewObject<Startup>},
    {&IID_INrxUtils, standin::NewObject<standin::Utils>},
    {&IID_INrxModuleConfig, standin::NewObject<standin::ModuleConfig>},
    {&IID_ISpecialValue, standin::NewObject<standin::SpecialValue>},
    {&IID_INrxMemoryPool, standin::NewObject<standin::MemoryPool>},
    {&IID_INrxMemHash, standin::NewObject<MemHash>},
    {&IID_INrxLog, standin::NewObject<standin::LogFile>},
    {&IID_INrxFile, standin::NewObject<standin::PosixFile>},
    {&IID_INrxXmlDocument, standin::NewObject<standin::XmlDocument>},
    {&IID_NrxBaseModuleObject, standin::NewObject<standin::HeldObject<IID_NrxBaseModuleObject>>},
};

}  // namespace

extern "C" HRESULT CreateNrxObject(const IID* iid, void** out) {
  return standin::CreateFromTable(kObjects, iid, out);
}

extern "C" int NrxStandInCount(const char* event) { return standin::CountEvent(g_events, event); }
