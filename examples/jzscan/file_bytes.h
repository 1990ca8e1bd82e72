// A file's bytes, for scanning them as a memory buffer.
#ifndef EXAMPLES_JZSCAN_FILE_BYTES_H_
#define EXAMPLES_JZSCAN_FILE_BYTES_H_

#include <string>
#include <vector>

namespace jzscan {

// Reads the whole file into `bytes`; on failure answers false with the reason. A buffer
// scan takes a 32-bit length, so files of 4 GiB or more are refused, a file whose size says
// so before anything is read.
bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& bytes,
                   std::string& problem);

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_FILE_BYTES_H_
