#include "standin_factory.h"

namespace standin {

HRESULT CreateFromTable(const FactoryEntry* table, size_t size, const IID* iid, void** out) {
  if (iid == nullptr || out == nullptr) {
    return NRX_E_INVALIDARG;
  }
  *out = nullptr;
  for (size_t i = 0; i < size; ++i) {
    if (*table[i].iid != *iid) {
      continue;
    }
    // Nothing may throw across the library boundary; the only failure is allocation.
    try {
      *out = table[i].create();
    } catch (...) {
      return NRX_E_OUTOFMEMORY;
    }
    return NRX_S_OK;
  }
  return NRX_E_NOINTERFACE;
}

}  // namespace standin
