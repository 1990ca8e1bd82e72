#include "base/logging/logger.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

#include "base/loader/module_object.h"
#include "base/object/single_instance.h"
#include "base/system/bounded_file.h"
#include "hullapi/hullapi_string.h"
#include "nrx_base.h"

namespace Base {
namespace {

constexpr char kLevelKey[] = "module.jzsdk_log_level";
constexpr wchar_t kModuleName[] = L"module.jzsdk";
constexpr int32_t kLargeLogBytes = 524288000;
// The part of "jzlog.dat" that is read; the rest of a larger file is ignored.
constexpr size_t kMaxLogConfigBytes = size_t(1) << 20;

// The per-level state, one set for the whole library. Never destroyed: lines may be
// written while the process exits.
struct CLevelState {
  std::atomic<int32_t> threshold{LOG_INFO};
  std::atomic<bool> loaded{false};
  std::mutex mutex;  // guards the load
};

CLevelState& StateOf(Logger::_LogLevel level) {
  static CLevelState* states = new CLevelState[3];
  switch (level) {
    case LOG_DEBUG:
      return states[0];
    case LOG_INFO:
      return states[1];
    default:
      return states[2];
  }
}

}  // namespace

// Only the first 1 MiB is read, without a word in the log (the logger writes no lines of
// its own); a line that this limit cuts is not read either.
void ReadLogThreshold(const std::string& path, std::atomic<int32_t>& threshold) {
  std::string text;
  const CBoundedRead read = ReadBoundedFile(path.c_str(), kMaxLogConfigBytes, text);
  if (read == CBoundedRead::kUnreadable) return;
  if (read == CBoundedRead::kTooLarge) text.erase(text.find_last_of('\n') + 1);
  std::istringstream file(text);
  bool level_key_seen = false;
  while (!file.eof()) {
    char line[256] = {};
    file.getline(line, 255);
    if (line[0] == '\0') break;
    char* equals = std::strchr(line, '=');
    if (equals == nullptr) continue;
    *equals = '\0';
    const char* value = equals + 1;
    if (std::strcmp(line, kLevelKey) == 0) {
      level_key_seen = true;
      threshold.store(std::atoi(value), std::memory_order_relaxed);
    } else if (std::strcmp(line, "log_level") == 0 && !level_key_seen) {
      threshold.store(std::atoi(value), std::memory_order_relaxed);
    }
  }
}

int32_t LogThreshold(Logger::_LogLevel level) {
  return StateOf(level).threshold.load(std::memory_order_relaxed);
}

bool LoadLogConfig(Logger::_LogLevel level) {
  CLevelState& state = StateOf(level);
  if (state.loaded.load(std::memory_order_acquire)) return true;
  if (IsTearingDown()) return false;
  try {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.loaded.load(std::memory_order_relaxed)) return true;
    NrxBase::CModuleObject module(NRX_MODULE_BASE);
    _nrx_smart_ptr_t<ISpecialValue> values(module);
    if (!values) return false;
    // Never loaded again, whatever the file gives; published only once the threshold is
    // read, so no other statement passes the fast path with the default threshold.
    const wchar_t* dir = values->GetModuleDir();
    bool read = !IsNullOrEmptyW(dir);
    if (read)
      ReadLogThreshold(WideToUtf8((std::wstring(dir) + L"/../jzlog.dat").c_str()), state.threshold);
    state.loaded.store(true, std::memory_order_release);
    return read;
  } catch (...) {
    return false;
  }
}

void OutputLogLine(const wchar_t* text, Logger::_LogLevel level) noexcept {
  int32_t threshold = LogThreshold(level);
  if (level < threshold) return;
  try {
    if (GlobalStreamLogger* logger = GlobalStreamLogger::Instance(threshold))
      logger->Write(text, level);
  } catch (...) {
    // A line that cannot be written is lost; the caller goes on.
  }
}

}  // namespace Base

GlobalStreamLogger::GlobalStreamLogger(Logger::_LogLevel level) : level_(level) {
  std::lock_guard<std::mutex> lock(mutex_);
  Init();
}

GlobalStreamLogger* GlobalStreamLogger::Instance(int level) {
  return Base::single_instance<GlobalStreamLogger>::instance(static_cast<Logger::_LogLevel>(level));
}

bool GlobalStreamLogger::Init() {
  NrxBase::CModuleObject module(NRX_MODULE_BASE);
  module.CreateInstance(log_);
  if (!log_) return false;
  log_->SetModule(Base::kModuleName, 0);
  log_->SetLevel(level_);
  NrxLogConfig config{0, 7, 0, level_ <= LOG_DEBUG ? Base::kLargeLogBytes : 0};
  log_->SetConfig(&config);
  has_log_.store(true, std::memory_order_release);
  return true;
}

int32_t GlobalStreamLogger::Write(const wchar_t* text, int level) {
  if (!has_log_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!log_) {
      // The level this logger was made with may date from before the bring-up, when no
      // threshold could be read: the log object takes the line's threshold as it is now.
      level_ =
          static_cast<Logger::_LogLevel>(Base::LogThreshold(static_cast<Logger::_LogLevel>(level)));
      if (!Init()) return -1;
    }
  }
  return log_->Write(text, level);
}
