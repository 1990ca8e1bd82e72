// Log lines of a stand-in module, written through the log object of "module.base" as a
// real module writes its own.
#ifndef PLATFORM_COMMON_BASE_LOG_H_
#define PLATFORM_COMMON_BASE_LOG_H_

#include <cstdint>
#include <string>

namespace standin {

// Writes `text` at `level` under the module name `module_id` through an INrxLog of
// "module.base", taken from that module's library in the SDK root when the process has it
// loaded already; nothing is loaded for the line, and without that library, or when it
// gives no log object, the line is lost. Never throws; safe for concurrent use.
void WriteBaseLog(const wchar_t* module_id, int32_t level, const std::wstring& text) noexcept;

}  // namespace standin

#endif  // PLATFORM_COMMON_BASE_LOG_H_
