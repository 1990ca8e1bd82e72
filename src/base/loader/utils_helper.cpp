/*
 * Keeps one utils object of the base library for the process and sends text conversions and GUID
 * parsing through its Execute call. GetProcessUtils reaches the singleton, which loads the library
 * and object on first use and retries while the object is missing. The conversion functions call
 * through the pointer they are given, so callers must test it for null first.
 */
#include "base/loader/utils_helper.h"

#include "base/loader/library_handles.h"
#include "base/loader/sdk_paths.h"
#include "base/object/single_instance.h"

namespace NrxBase {
namespace {

int Convert(INrxUtils* utils, int command, int code_page, const void* source, int source_length,
            void* destination, int destination_capacity) {
  NrxConvertRequest request{code_page, source_length, destination_capacity, 0, source, destination};
  HRESULT code = utils->Execute(command, &request);
  // A result equal to the capacity is refused too: with a capacity of 16, 0 to 15 pass and 16
  // gives -1. An accepted count is therefore always a valid index into the destination.
  if (NrxFailed(static_cast<uint32_t>(code)) || request.result < 0 ||
      request.result >= destination_capacity)
    return -1;
  return request.result;
}

}  // namespace

// Runs with the mutex held by GetUtils. The handle is kept, so a retry asks only for the object;
// closing it is left to the handle stack.
void CUtilsHelper::Load() {
  if (handle_ == nullptr)
    handle_ = Base::LoadLibraryFile(
        Base::PathJoin(Base::GetLibraryDir(), Base::kNrxBaseLibraryFile).c_str());
  if (NrxCreateObjectFn factory = Base::GetObjectFactory(handle_))
    factory(&IID_INrxUtils, reinterpret_cast<void**>(utils_.ReleaseAndGetAddressOf()));
}

_nrx_smart_ptr_t<INrxUtils> CUtilsHelper::GetUtils() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!utils_) Load();
  return utils_;
}

_nrx_smart_ptr_t<INrxUtils> GetProcessUtils() noexcept {
  try {
    CUtilsHelper* helper = Base::single_instance<CUtilsHelper>::instance();
    return helper == nullptr ? nullptr : helper->GetUtils();
  } catch (...) {
    return nullptr;
  }
}

int WideToMultiByte(INrxUtils* utils, int code_page, const wchar_t* source, int source_length,
                    char* destination, int destination_capacity) {
  return Convert(utils, NRX_UTILS_WIDE_TO_MULTIBYTE, code_page, source, source_length, destination,
                 destination_capacity);
}

int MultiByteToWide(INrxUtils* utils, int code_page, const char* source, int source_length,
                    wchar_t* destination, int destination_capacity) {
  return Convert(utils, NRX_UTILS_MULTIBYTE_TO_WIDE, code_page, source, source_length, destination,
                 destination_capacity);
}

bool TextToGuid(INrxUtils* utils, const wchar_t* text, int length, void* guid16) {
  // Only the returned code decides here; no result field is read back.
  NrxTextToGuidRequest request{text, length, guid16};
  return NrxSucceeded(static_cast<uint32_t>(utils->Execute(NRX_UTILS_TEXT_TO_GUID, &request)));
}

}  // namespace NrxBase
