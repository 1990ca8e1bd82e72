#include <cstddef>

#include "code_set_convert.h"
#include "path_text.h"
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

// Converts the request's source into at most `capacity` units of its destination without
// a terminator; answers the units written, or -1. File names go by the path form, every
// other text through iconv.
long ConvertUnits(bool to_wide, const NrxConvertRequest& request, const char* code_set,
                  size_t capacity) {
  const auto length = static_cast<size_t>(request.source_length);
  if (request.code_page == NRX_CODE_PAGE_UTF8_PATH) {
    return to_wide ? PathBytesToWide(static_cast<const char*>(request.source), length,
                                     static_cast<wchar_t*>(request.destination), capacity)
                   : WideToPathBytes(static_cast<const wchar_t*>(request.source), length,
                                     static_cast<char*>(request.destination), capacity);
  }
  const size_t out_unit = to_wide ? sizeof(wchar_t) : 1;
  const size_t in_unit = to_wide ? 1 : sizeof(wchar_t);
  const long written =
      ConvertCodeSet(to_wide ? code_set : kWideCodeSet, to_wide ? kWideCodeSet : code_set,
                     request.source, length * in_unit, request.destination, capacity * out_unit);
  return written < 0 ? -1 : written / static_cast<long>(out_unit);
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
  const bool known = code_set != nullptr || request->code_page == NRX_CODE_PAGE_UTF8_PATH;
  if (!usable || !known || request->source == nullptr || request->source_length < 0) {
    return NRX_E_INVALIDARG;
  }
  const long written = ConvertUnits(to_wide, *request, code_set,
                                    static_cast<size_t>(request->destination_capacity - 1));
  if (written < 0) {
    // The converter may have written part of the output before it stopped.
    Terminate(to_wide, request->destination, 0);
    return NRX_E_FAIL;
  }
  const auto units = static_cast<size_t>(written);
  Terminate(to_wide, request->destination, units);
  request->result = static_cast<int32_t>(units);
  return NRX_S_OK;
}

}  // namespace standin
