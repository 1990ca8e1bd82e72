// The system root of the machine-identity fuzz targets: a folder "system/" of the fuzzing
// process's SDK root, set as the root that the SMBIOS reader and the cgroup reader put in
// front of their paths.
#ifndef FUZZ_FUZZ_SYSTEM_ROOT_H_
#define FUZZ_FUZZ_SYSTEM_ROOT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// Empties the folder, makes it the system root and answers its path ending in '/'.
std::string FreshSystemRoot();

// Writes `size` bytes to `relative_path` under the system root, making its folders.
void WriteSystemFile(const std::string& relative_path, const uint8_t* data, size_t size);

}  // namespace fuzzing

#endif  // FUZZ_FUZZ_SYSTEM_ROOT_H_
