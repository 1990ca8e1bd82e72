// The table-driven factory behind each stand-in library's CreateNrxObject.
#ifndef PLATFORM_COMMON_STANDIN_FACTORY_H_
#define PLATFORM_COMMON_STANDIN_FACTORY_H_

#include <cstddef>

#include "nrx_object.h"
#include "standin_hooks.h"

// Exported by every stand-in library: a new object for the interface id, or an error.
extern "C" NRX_STANDIN_EXPORT HRESULT CreateNrxObject(const IID* iid, void** out);

namespace standin {

// One creatable object of a library: its interface id and how to make it.
struct FactoryEntry {
  const IID* iid;
  void* (*create)();  // the new object as a pointer to its interface
};

// Makes a T and answers it as a pointer to the interface it implements.
template <class T>
void* NewObject() {
  return static_cast<typename T::InterfaceType*>(new T);
}

// CreateNrxObject over a table: NRX_E_INVALIDARG for a null iid or out; NRX_E_NOINTERFACE
// with *out cleared for an id the table lacks; NRX_E_OUTOFMEMORY with *out cleared when the
// object cannot be made; else NRX_S_OK with a new object holding one reference.
HRESULT CreateFromTable(const FactoryEntry* table, size_t size, const IID* iid, void** out);

template <size_t N>
HRESULT CreateFromTable(const FactoryEntry (&table)[N], const IID* iid, void** out) {
  return CreateFromTable(table, N, iid, out);
}

}  // namespace standin

#endif  // PLATFORM_COMMON_STANDIN_FACTORY_H_
