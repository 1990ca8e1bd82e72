// The log object of "module.base": lines of wide text, each with a level.
#ifndef NRX_LOG_H_
#define NRX_LOG_H_

#include <cstdint>

#include "nrx_object.h"

// Settings record of INrxLog::SetConfig.
struct NrxLogConfig {
  int32_t reserved1;  // 0
  int32_t flags;      // 7
  int32_t reserved2;  // 0
  int32_t max_size;   // bytes a log file may grow to; 0 for the back end's default
};

// Writes log lines. SetModule, SetLevel and SetConfig govern the Write calls that follow
// them; Write is safe from any thread. Lines are written as given (callers end them with
// "\n"); a line whose level is below the object's level is dropped.
class INrxLog : public ISmartUnknown {
 public:
  virtual HRESULT SetModule(const wchar_t* module_name, int32_t reserved) = 0;
  virtual void Reserved1() = 0;
  virtual HRESULT SetLevel(int32_t level) = 0;
  virtual HRESULT SetConfig(const NrxLogConfig* config) = 0;
  virtual int32_t Write(const wchar_t* text, int32_t level) = 0;
};

inline constexpr IID IID_INrxLog{
    0x68F7E655, 0x0361, 0x40B6, {0x88, 0x46, 0xF1, 0x40, 0x04, 0x3A, 0xA4, 0x17}};
NRX_BIND_IID(INrxLog, IID_INrxLog);

#endif  // NRX_LOG_H_
