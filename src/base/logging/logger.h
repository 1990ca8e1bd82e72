// Log statements: `CLogStream<LOG_INFO>() << L"text " << value << L"\n";` formats the
// pieces and hands the line, in one call, to the base library's log object when the
// statement ends. Each level has a threshold read once from "jzlog.dat" (30 until then);
// a statement whose level is below it formats and writes nothing.
#ifndef BASE_LOGGING_LOGGER_H_
#define BASE_LOGGING_LOGGER_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

#include "base/logging/smart_stream.h"
#include "base/object/nrx_smart_ptr.h"
#include "nrx_log.h"

namespace Logger {
enum _LogLevel : int32_t {
  LOG_DEBUG = 25,  // detail and trace
  LOG_INFO = 30,   // life cycle and results
  LOG_ERROR = 35,  // failures
};
}  // namespace Logger

using Logger::LOG_DEBUG;
using Logger::LOG_ERROR;
using Logger::LOG_INFO;

namespace Base {

// The level's threshold: 30 until "jzlog.dat" has been read for it.
int32_t LogThreshold(Logger::_LogLevel level);
// Reads the level's threshold from "jzlog.dat" the first time the base library can name
// its directory: true when the level was loaded before or now.
bool LoadLogConfig(Logger::_LogLevel level);
// Reads the log configuration file at `path` (UTF-8) into `threshold`: the last
// "module.jzsdk_log_level" line sets it, else the last "log_level" line; unchanged when
// the file gives neither or cannot be read. Reading stops at the end, at an empty line, or
// after a line longer than 254 characters. LoadLogConfig reads "jzlog.dat" with it.
void ReadLogThreshold(const std::string& path, std::atomic<int32_t>& threshold);
// Hands a finished line to the process's log object, unless the line's level is below
// its threshold or the library is being torn down. Never throws.
void OutputLogLine(const wchar_t* text, Logger::_LogLevel level) noexcept;

}  // namespace Base

// One log statement of level L; lives on the writing thread's stack.
template <Logger::_LogLevel L>
class CLogStream : public Base::CSmartStream {
 public:
  CLogStream() { LoadConfig(); }
  ~CLogStream() {
    try {
      if (!IsEmpty()) Output(GetText(), L);
    } catch (...) {
      // A line that cannot be copied out is lost; the statement must not throw.
    }
  }

  static bool LoadConfig() { return Base::LoadLogConfig(L); }
  // Whether the statement's text would be written. A statement whose pieces cost work to
  // make (conversions, concatenations) asks first, so that nothing is formatted for a level
  // that is off; the constructor has loaded the level's threshold by then.
  bool Enabled() const { return Base::LogThreshold(L) <= L; }
  static void Output(const wchar_t* text, Logger::_LogLevel level) {
    Base::OutputLogLine(text, level);
  }

  // Non-template overloads, so that a temporary statement never picks the standard
  // library's insertion into an rvalue stream (which would lose the level's gate).
  CLogStream& operator<<(const wchar_t* value) { return Put(value != nullptr ? value : L"(null)"); }
  CLogStream& operator<<(const std::wstring& value) { return Put(value); }
  // Narrow text would print as an address: convert it first (Utf8ToW).
  CLogStream& operator<<(const char*) = delete;
  CLogStream& operator<<(int value) { return Put(value); }
  CLogStream& operator<<(unsigned int value) { return Put(value); }
  CLogStream& operator<<(long value) { return Put(value); }
  CLogStream& operator<<(unsigned long value) { return Put(value); }
  CLogStream& operator<<(long long value) { return Put(value); }
  CLogStream& operator<<(unsigned long long value) { return Put(value); }
  CLogStream& operator<<(const void* value) { return Put(value); }
  CLogStream& operator<<(std::thread::id value) { return Put(value); }
  CLogStream& operator<<(std::ios_base& (*manipulator)(std::ios_base&)) { return Put(manipulator); }
  // Enumerations are written as their number.
  template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
  CLogStream& operator<<(E value) {
    return Put(static_cast<std::underlying_type_t<E>>(value));
  }

 private:
  template <class T>
  CLogStream& Put(const T& value) {
    if (Enabled()) static_cast<std::basic_ostream<wchar_t>&>(*this) << value;
    return *this;
  }
};

// Owns the base library's log object, set up by the first line written.
class GlobalStreamLogger {
 public:
  explicit GlobalStreamLogger(Logger::_LogLevel level);
  ~GlobalStreamLogger() = default;
  GlobalStreamLogger(const GlobalStreamLogger&) = delete;
  GlobalStreamLogger& operator=(const GlobalStreamLogger&) = delete;

  // The process-wide logger, created with `level` on first use; null during a teardown.
  static GlobalStreamLogger* Instance(int level);

  // The log object's answer, or -1 when there is none. A logger made before the base
  // library was up asks for its log object again here, and sets it up with the threshold
  // that the line's level has now.
  int32_t Write(const wchar_t* text, int level);

 private:
  // Creates and sets up the log object; true when one is held.
  bool Init();

  std::mutex mutex_;                  // guards setting log_ up
  std::atomic<bool> has_log_{false};  // once true, log_ stays until destruction
  _nrx_smart_ptr_t<INrxLog> log_;
  Logger::_LogLevel level_ = LOG_INFO;
};

#endif  // BASE_LOGGING_LOGGER_H_
