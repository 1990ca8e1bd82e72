/*
 * Answers the host's file-type queries by logging each one and passing it to the CGetFileInfo
 * instance. Init and Release deal only with the base-library reference; the queries never look at
 * holds_base_, so a reference held by another object serves them as well. A missing instance or an
 * exception comes back as -1.
 */
#include "api/jz_file_recognition_impl.h"

#include <string>

#include "api/result/get_file_info.h"
#include "base/loader/bring_up.h"
#include "base/logging/logger.h"
#include "hullapi/hullapi_string.h"

namespace {

constexpr int kNoFileType = -1;

}  // namespace

bool CJzFileRecognitionImpl::Init() {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    // A repeated Init takes no second reference, so the single UninitBase in Release balances it.
    if (holds_base_) return true;
    if (InitBase() != 1) {
      CLogStream<LOG_ERROR>() << L"init nrxbase failed" << L"\n";
      return false;
    }
    holds_base_ = true;
    return true;
  } catch (...) {
    return false;  // the mutex could not be taken
  }
}

int CJzFileRecognitionImpl::GetFileType(const char* path) {
  try {
    const std::wstring wide_path = Utf8PathToWide(path);
    CLogStream<LOG_DEBUG>() << L"Ready to Get FileType [" << wide_path << L"]" << L"\n";
    CGetFileInfo* info = CGetFileInfo::GetInstance();
    return info != nullptr ? info->GetType(wide_path.c_str()) : kNoFileType;
  } catch (...) {
    return kNoFileType;
  }
}

int CJzFileRecognitionImpl::GetFileTypeW(const wchar_t* path) {
  try {
    CLogStream<LOG_DEBUG>() << L"Ready to Get FileType [" << path << L"]" << L"\n";
    CGetFileInfo* info = CGetFileInfo::GetInstance();
    return info != nullptr ? info->GetType(path) : kNoFileType;
  } catch (...) {
    return kNoFileType;
  }
}

int CJzFileRecognitionImpl::GetBufferType(const void* buffer, unsigned length) {
  try {
    CLogStream<LOG_DEBUG>() << L"Ready to Get Buffer Info" << L"\n";
    CGetFileInfo* info = CGetFileInfo::GetInstance();
    return info != nullptr ? info->GetBufferType(buffer, length) : kNoFileType;
  } catch (...) {
    return kNoFileType;
  }
}

// Reads holds_base_ without the mutex, so no Init or query may still be running; the object is
// gone on return.
void CJzFileRecognitionImpl::Release() {
  if (holds_base_) UninitBase();
  delete this;
}
