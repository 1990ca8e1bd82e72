// Stand-in of the module "module.hullbase", whose one object is only held.
// Installation layout assumed: this file is R/modules/libmodule_hullbase.so under the SDK
// root R, opened by the module loader of libnrxbase.so.
#include "nrx_base.h"
#include "standin_factory.h"
#include "standin_object.h"

namespace {

const standin::FactoryEntry kObjects[] = {
    {&IID_NrxHullModuleObject, standin::NewObject<standin::HeldObject<IID_NrxHullModuleObject>>},
};

}  // namespace

extern "C" HRESULT CreateNrxObject(const IID* iid, void** out) {
  return standin::CreateFromTable(kObjects, iid, out);
}
