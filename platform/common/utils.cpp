/*
 * Runs numbered utility commands on untyped request records. Execute rejects a null record, then
 * casts it to the type the command implies, so command and record must match; the handler's result
 * goes back unchanged.
 */
#include "utils.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

namespace standin {

namespace {

HRESULT Sleep(NrxSleepRequest* request) {
  // Milliseconds beyond the signed range of std::chrono would wrap to a negative wait.
  const uint64_t milliseconds =
      std::min<uint64_t>(request->milliseconds, std::numeric_limits<int64_t>::max());
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(milliseconds)));
  // Written only once the wait is over; the calling thread is blocked until then.
  request->result = 1;
  return NRX_S_OK;
}

}  // namespace

HRESULT Utils::Execute(int command, void* request) {
  if (request == nullptr) {
    return NRX_E_INVALIDARG;
  }
  switch (command) {
    case NRX_UTILS_WIDE_TO_MULTIBYTE:
      return ConvertText(false, static_cast<NrxConvertRequest*>(request));
    case NRX_UTILS_MULTIBYTE_TO_WIDE:
      return ConvertText(true, static_cast<NrxConvertRequest*>(request));
    case NRX_UTILS_TEXT_TO_GUID:
      return TextToGuid(static_cast<const NrxTextToGuidRequest*>(request));
    case NRX_UTILS_SLEEP:
      return Sleep(static_cast<NrxSleepRequest*>(request));
    // The record is left untouched here.
    default:
      return NRX_E_NOTIMPL;
  }
}

}  // namespace standin
