#include "log_file.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <utility>

#include "code_set_convert.h"
#include "module_events.h"
#include "path_text.h"

namespace standin {

namespace {

// Where the lines of `module` go under the SDK root `root`.
std::string LogPathOf(const std::string& root, const std::string& module) {
  return root + "log/" + module + ".log";
}

// "<YYYY-MM-DD HH:MM:SS.mmm> [<level>] " for now, in local time.
std::string LinePrefix(int32_t level) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const long milliseconds = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
  char prefix[64];
  std::snprintf(prefix, sizeof(prefix), "%s.%03ld [%d] ", stamp, milliseconds, level);
  return prefix;
}

}  // namespace

LogFile::LogFile() : path_(LogPathOf(root_, "default")) {}

HRESULT LogFile::SetModule(const wchar_t* module_name, int32_t) {
  try {
    std::string name;
    if (module_name == nullptr || module_name[0] == L'\0' || !WideToUtf8(module_name, &name) ||
        name.find('/') != std::string::npos) {
      return NRX_E_INVALIDARG;
    }
    std::string path = LogPathOf(root_, name);
    std::lock_guard<AdaptiveMutex> lock(mutex_);
    path_ = std::move(path);
    return NRX_S_OK;
  } catch (...) {
    return NRX_E_OUTOFMEMORY;  // nothing may throw across the library boundary
  }
}

HRESULT LogFile::SetLevel(int32_t level) {
  // Counted for tests; a level other than the three has no counter.
  char event[32];
  std::snprintf(event, sizeof(event), "log.level.%d", level);
  BumpModuleEvent(event);
  level_ = level;
  return NRX_S_OK;
}

HRESULT LogFile::SetConfig(const NrxLogConfig* config) {
  if (config == nullptr) {
    return NRX_E_INVALIDARG;
  }
  std::lock_guard<AdaptiveMutex> lock(mutex_);
  max_size_ = config->max_size;
  return NRX_S_OK;
}

int32_t LogFile::Write(const wchar_t* text, int32_t level) {
  if (text == nullptr) {
    return -1;
  }
  if (level < level_.load()) {
    return 0;
  }
  try {
    // The line is made before the lock, which then orders only the file's own work: lines of
    // many threads queue behind one stat and one write each, not behind their conversions.
    // Lines name files, whose names need not be UTF-8: the path form writes their bytes.
    std::string line;
    if (root_.empty() || !WideToPath(text, &line)) {
      return -1;
    }
    const std::string prefix = LinePrefix(level);
    line.insert(0, prefix);
    std::lock_guard<AdaptiveMutex> lock(mutex_);
    if (!file_.Append(path_, line, max_size_)) {
      return -1;
    }
    // The prefix is ASCII: one character per byte.
    return static_cast<int32_t>(prefix.size() + std::wcslen(text));
  } catch (...) {
    return -1;  // out of memory; nothing may throw across the library boundary
  }
}

}  // namespace standin
