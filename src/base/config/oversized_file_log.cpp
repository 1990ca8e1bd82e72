/*
 * Writes one error line with the path and byte limit; dropping the content already read is left to
 * the caller.
 */
#include "base/config/oversized_file_log.h"

#include "base/logging/logger.h"

namespace Base {

void LogFileTooLarge(const std::wstring& path, uint64_t limit) {
  CLogStream<LOG_ERROR>() << L"file[" << path << L"] is larger than "
                          << static_cast<unsigned long long>(limit) << L" bytes, not read\n";
}

}  // namespace Base
