// Firmware and process file paths of the machine identity, under the settable system root.
#ifndef CLOUD_SYSTEM_PATH_H_
#define CLOUD_SYSTEM_PATH_H_

#include <string>

// `path` (absolute) with the process-wide system root of Base::OsCalls() in front of it;
// `path` itself while the root is empty.
std::string SystemPath(const char* path);

#endif  // CLOUD_SYSTEM_PATH_H_
