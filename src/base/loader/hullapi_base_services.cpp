// The base library services behind the hullapi headers, on the process's utils object.
#include "hullapi/Impl/base_services.h"

#include "base/loader/utils_helper.h"

namespace hullapi_base {

int WideToMultiByte(int code_page, const wchar_t* source, int source_length, char* destination,
                    int destination_capacity) {
  // The local pointer holds its reference until the function returns, so the raw pointer passed on
  // stays valid during the conversion. A missing utils object gives -1, the same answer as a
  // failed conversion.
  _nrx_smart_ptr_t<INrxUtils> utils = NrxBase::GetProcessUtils();
  if (!utils) return -1;
  return NrxBase::WideToMultiByte(utils.Get(), code_page, source, source_length, destination,
                                  destination_capacity);
}

int MultiByteToWide(int code_page, const char* source, int source_length, wchar_t* destination,
                    int destination_capacity) {
  _nrx_smart_ptr_t<INrxUtils> utils = NrxBase::GetProcessUtils();
  if (!utils) return -1;
  return NrxBase::MultiByteToWide(utils.Get(), code_page, source, source_length, destination,
                                  destination_capacity);
}

bool Sleep(uint64_t milliseconds) {
  _nrx_smart_ptr_t<INrxUtils> utils = NrxBase::GetProcessUtils();
  // Zeroed so that without a utils object the result reads 0: the call then answers false at once,
  // without waiting. The code Execute returns is not looked at; the result field alone decides.
  NrxSleepRequest request{};
  request.milliseconds = milliseconds;
  if (utils) utils->Execute(NRX_UTILS_SLEEP, &request);
  return request.result != 0;
}

}  // namespace hullapi_base
