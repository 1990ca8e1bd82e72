// The object behind the recognition interface id: the host's direct type queries.
#ifndef API_JZ_FILE_RECOGNITION_IMPL_H_
#define API_JZ_FILE_RECOGNITION_IMPL_H_

#include <mutex>

#include "jzsdk/jzsdk.h"

// Answers type queries through CGetFileInfo. The queries do not need Init, only the base
// library to be up (brought up by this object's Init or by the scan engine's); without it
// they answer -1. The object holds at most one base-library reference: the first Init that
// succeeds takes it, later ones reuse it, and Release drops it only when it is held, so
// that an object whose Init never ran or failed does not take down a base library others
// still use. Made with new; Release deletes it. Safe for concurrent use, Release excepted.
class CJzFileRecognitionImpl final : public IJZFileRecognition {
 public:
  CJzFileRecognitionImpl() = default;
  CJzFileRecognitionImpl(const CJzFileRecognitionImpl&) = delete;
  CJzFileRecognitionImpl& operator=(const CJzFileRecognitionImpl&) = delete;

  // Brings the base library up; false, logged, when it cannot be.
  bool Init() override;
  // The type of the file at a UTF-8 path.
  int GetFileType(const char* path) override;
  int GetFileTypeW(const wchar_t* path) override;
  int GetBufferType(const void* buffer, unsigned length) override;
  // Drops the base-library reference held, then deletes the object.
  void Release() override;

 private:
  ~CJzFileRecognitionImpl() override = default;

  std::mutex mutex_;         // guards holds_base_
  bool holds_base_ = false;  // Init took a base-library reference
};

#endif  // API_JZ_FILE_RECOGNITION_IMPL_H_
