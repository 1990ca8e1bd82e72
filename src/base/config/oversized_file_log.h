// The log line of the configuration readers for a file they refuse as too large.
#ifndef BASE_CONFIG_OVERSIZED_FILE_LOG_H_
#define BASE_CONFIG_OVERSIZED_FILE_LOG_H_

#include <cstdint>
#include <string>

namespace Base {

// The level-35 line for a file refused as larger than `limit` bytes.
void LogFileTooLarge(const std::wstring& path, uint64_t limit);

}  // namespace Base

#endif  // BASE_CONFIG_OVERSIZED_FILE_LOG_H_
