// The file access that libmspack's cab decompressor is given: C standard I/O streams.
#ifndef UPDATE_CAB_MSPACK_SYSTEM_H_
#define UPDATE_CAB_MSPACK_SYSTEM_H_

#include <mspack.h>

// The table of file operations over stdio (open, close, read, write, seek, tell, a message
// sink that discards, the C heap, memcpy). Stateless; one table serves every decompressor.
mspack_system* StdioMspackSystem();

#endif  // UPDATE_CAB_MSPACK_SYSTEM_H_
