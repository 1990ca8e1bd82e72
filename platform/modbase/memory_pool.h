// INrxMemoryPool of "module.base".
#ifndef PLATFORM_MODBASE_MEMORY_POOL_H_
#define PLATFORM_MODBASE_MEMORY_POOL_H_

#include <cstddef>

#include "nrx_base.h"
#include "standin_object.h"

namespace standin {

// Hands out 16-byte aligned heap blocks; a zero-byte request still gets a block. All pool
// objects share one outstanding-block count and one fail switch (NrxStandInPoolOutstanding,
// NrxStandInPoolFailAt). Safe for concurrent use.
class MemoryPool final : public Object<INrxMemoryPool, IID_INrxMemoryPool> {
 public:
  void* Alloc(size_t bytes) override;
  void Free(void* block) override;
};

}  // namespace standin

#endif  // PLATFORM_MODBASE_MEMORY_POOL_H_
