// The allocator behind the C result records and their texts.
#ifndef API_RECORD_MEMORY_H_
#define API_RECORD_MEMORY_H_

#include <cstddef>

// The records cross to the host, and their Free function gives every block back with
// free(), so `allocate` hands out blocks that free() accepts (malloc by default). Tests
// replace it to run out of memory at a chosen allocation.
struct CRecordMemory {
  void* (*allocate)(size_t bytes);
};

// The process-wide table; tests assign its member and put the old one back.
CRecordMemory& RecordMemory();

#endif  // API_RECORD_MEMORY_H_
