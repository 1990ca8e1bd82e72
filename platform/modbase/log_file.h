// INrxLog of "module.base": log lines appended to a file per module.
#ifndef PLATFORM_MODBASE_LOG_FILE_H_
#define PLATFORM_MODBASE_LOG_FILE_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "adaptive_mutex.h"
#include "appended_file.h"
#include "nrx_log.h"
#include "sdk_root.h"
#include "standin_object.h"

namespace standin {

// Writes each line to R + "log/" + <module> + ".log" under the SDK root R read when the
// object is made; <module> is the name last given to SetModule, "default" before that.
//
// File format: each Write appends, in UTF-8,
//   "<YYYY-MM-DD HH:MM:SS.mmm> [<level>] <text>"
// with the local time of the call to the millisecond, the line's level in decimal and the
// text exactly as given: nothing is added after it (callers end their lines with "\n"). For
// example "2024-05-01 09:30:00.125 [35] scan failed\n".
//
// - SetModule: a null or empty name, one holding '/' (so the file stays inside the log
//   directory) or one that is not valid Unicode answers NRX_E_INVALIDARG and keeps the
//   current name.
// - SetLevel: lines whose level is below it are dropped; before SetLevel none is.
// - SetConfig: a null record answers NRX_E_INVALIDARG. With max_size > 0, a line that would
//   make a non-empty file larger than max_size bytes first renames the file to
//   "<module>.log.1" (replacing an older one) and starts a new one; a line longer than
//   max_size still goes whole into the new file. max_size 0 or below: the file grows
//   without limit.
// - Write: 0 for a dropped line; else the characters written, the time stamp and level
//   included, so a written line never answers 0; -1 when nothing could be written (a null
//   text, text that is not valid Unicode, the SDK root unset, or an I/O failure).
// Each line is appended in one write; the file stays open between lines while its path still
// names it (AppendedFile), so a log moved aside or removed meanwhile is created anew. Safe for
// concurrent use: one mutex per object orders its lines' writes and its settings.
class LogFile final : public Object<INrxLog, IID_INrxLog> {
 public:
  LogFile();
  HRESULT SetModule(const wchar_t* module_name, int32_t reserved) override;
  void Reserved1() override {}
  HRESULT SetLevel(int32_t level) override;
  HRESULT SetConfig(const NrxLogConfig* config) override;
  int32_t Write(const wchar_t* text, int32_t level) override;

 private:
  const std::string root_ = SdkRoot();
  std::atomic<int32_t> level_{INT32_MIN};
  AdaptiveMutex mutex_;   // guards the members below
  std::string path_;      // the file of the module named last
  int32_t max_size_ = 0;  // 0 or below: no limit
  AppendedFile file_;
};

}  // namespace standin

#endif  // PLATFORM_MODBASE_LOG_FILE_H_
