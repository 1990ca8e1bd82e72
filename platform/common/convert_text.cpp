#include <cstddef>

#include "code_set_convert.h"
#include "utils.h"

namespace standin {

namespace {

// iconv's name of a code page, or null for one the converter does not offer.
const char* CodeSetOf(int32_t code_page) {
  switch (code_page) {
    case NRX_CODE_PAGE_UTF8:
      return "UTF-8";
    case NRX_CODE_PAGE_GBK:
      return "GBK";
    default:
      return nullptr;
  }
}

// Writes a terminator after `units` units of the destination.
void Terminate(bool to_wide, void* destination, size_t units) {
  if (to_wide) {
    static_cast<wchar_t*>(destination)[units] = L'\0';
  } else {
    static_cast<char*>(destination)[units] = '\0';
  }
}

}  // namespace

HRESULT ConvertText(bool to_wide, NrxConvertRequest* request) {
  request->result = 0;
  // Callers build a string from the destination whatever the outcome, so a usable
  // destination always holds a terminated text, empty unless the conversion succeeds.
  const bool usable = request->destination != nullptr && request->destination_capacity >= 1;
  if (usable) {
    Terminate(to_wide, request->destination, 0);
  }
  const char* code_set = CodeSetOf(request->code_page);
  if (!usable || code_set == nullptr || request->source == nullptr || request->source_length < 0) {
    return NRX_E_INVALIDARG;
  }
  const size_t out_unit = to_wide ? sizeof(wchar_t) : 1;
  const size_t in_unit = to_wide ? 1 : sizeof(wchar_t);
  const long written = ConvertCodeSet(
      to_wide ? code_set : kWideCodeSet, to_wide ? kWideCodeSet : code_set, request->source,
      static_cast<size_t>(request->source_length) * in_unit, request->destination,
      static_cast<size_t>(request->destination_capacity - 1) * out_unit);
  if (written < 0) {
    // iconv may have written part of the output before it stopped.
    Terminate(to_wide, request->destination, 0);
    return NRX_E_FAIL;
  }
  const size_t units = static_cast<size_t>(written) / out_unit;
  Terminate(to_wide, request->destination, units);
  request->result = static_cast<int32_t>(units);
  return NRX_S_OK;
}

}  // namespace standin
