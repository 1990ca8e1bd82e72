/*
 * Keeps one allocator table, set to malloc on first use.
 */
#include "api/record_memory.h"

#include <cstdlib>

CRecordMemory& RecordMemory() {
  static CRecordMemory memory{&std::malloc};
  return memory;
}
