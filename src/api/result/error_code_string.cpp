#include "api/result/error_code_string.h"

#include "jzsdk/jzsdk.h"

namespace {

struct StatusText {
  long code;
  const char* text;
};

// One entry per status; the texts are part of the interface and never change.
constexpr StatusText kStatusTexts[] = {
    {JZ_STATUS_SUCCESS, "success"},                         // the request succeeded
    {JZ_STATUS_FAILED, "failed"},                           // the request failed
    {JZ_STATUS_INIT_FAILURE, "Initialization failure"},     // the object is not initialised
    {JZ_STATUS_NOT_IMPLEMENTED, "Method not implemented"},  // kind of request not supported
    {JZ_STATUS_OUT_OF_MEMORY, "Insufficient memory"},       // memory ran out
    {JZ_STATUS_USER_STOPPED, "user stop scanning"},         // control state 2 stopped it
    {JZ_STATUS_USER_DROPPED, "user drop this scan"},        // SDK event 2 answered 1
    {JZ_STATUS_NOT_HANDLED, "Sample is not handled"},       // no handling ran yet
    {JZ_STATUS_HANDLE_SUCCESS, "Handle Success"},           // the sample was handled
    {JZ_STATUS_HANDLE_FAILED, "Handle Failed"},             // handling the sample failed
    {JZ_STATUS_SAFE_NO_HANDLE, "Sample is safe,No required to handle"},  // nothing to handle
    {JZ_STATUS_NO_SCAN_RESULT, "ScanResult is null"},                    // handling got no result
    {JZ_STATUS_SUB_HANDLE_SUCCESS, "SubItem handle success"},            // a member was handled
    {JZ_STATUS_SUB_HANDLE_FAILED, "SubItem handle Failed"},              // handling a member failed
    {JZ_STATUS_SUB_DELETE_FAILED, "Delete SubItem failed"},              // deleting a member failed
    {JZ_STATUS_COMPOUND_UNSUPPORTED, "Compound not support"},  // container type unsupported
    {JZ_STATUS_SUB_OPEN_WRITE_FAILED, "SubItem handle Open With Write Failed"},  // no write
    {JZ_STATUS_ONLY_REPAIR, "Can't Delete Sample With Only Repair Config"},      // repair only
};

constexpr const char* kOtherErrors = "other errors";

}  // namespace

const char* ErrorCodeToString(long code) {
  for (const StatusText& entry : kStatusTexts)
    if (entry.code == code) return entry.text;
  return kOtherErrors;
}
