// The exported file-type functions, forwarding to the process-wide recognition object.
#include "api/process_objects.h"
#include "jzsdk/jzsdk.h"

namespace {

constexpr int kNoFileType = -1;

// Runs `query` on the recognition object. A missing object and a thrown exception both give -1,
// the same value the object answers for an undetermined type, so the host cannot tell these cases
// apart.
template <class Query>
int FileType(Query query) noexcept {
  try {
    IJZFileRecognition* recognition = ProcessFileRecognition();
    return recognition != nullptr ? query(recognition) : kNoFileType;
  } catch (...) {
    return kNoFileType;
  }
}

}  // namespace

extern "C" {

int GetFileTypeA(const char* path) {
  return FileType([&](IJZFileRecognition* recognition) { return recognition->GetFileType(path); });
}

int GetFileTypeW(const wchar_t* path) {
  return FileType([&](IJZFileRecognition* recognition) { return recognition->GetFileTypeW(path); });
}

// Without a recognition object the buffer is never read.
int GetFileTypeMem(const void* buffer, unsigned length) {
  return FileType(
      [&](IJZFileRecognition* recognition) { return recognition->GetBufferType(buffer, length); });
}

}  // extern "C"
