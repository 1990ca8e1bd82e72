// The detected container result that the record tests build their records from.
#ifndef TESTS_API_SAMPLE_RESULT_H_
#define TESTS_API_SAMPLE_RESULT_H_

#include <initializer_list>

#include "api/result/jz_result_impl.h"
#include "api/result/jz_sub_result_impl.h"

namespace testing_support {

inline constexpr char kSampleMd5[] = "0123456789abcdef0123456789abcdef";
inline constexpr char kSampleSha1[] = "0123456789abcdef0123456789abcdef01234567";
inline constexpr int kSampleFileType = 77;

// "/data/a.zip", detected as "Trojan.Zip.A" (main name "Trojan") by scanner 2, handled
// (0x501), with both hashes, "jz_file_type" kSampleFileType and one handled (0x601)
// member "Trojan.Member" / "Trojan" per name; null when the pool gives no memory.
inline JzResultImpl* SampleResult(std::initializer_list<const char*> members) {
  JzResultImpl* result = CreateJzResult("/data/a.zip", true, 0, "Trojan.Zip.A", "Trojan");
  if (result == nullptr) return nullptr;
  result->SetFileHash(kSampleMd5, kSampleSha1);
  result->SetScannerId(2);
  result->SetHandleStatus(0x501);
  result->SetProperty("jz_file_type", reinterpret_cast<const char*>(&kSampleFileType), 4);
  for (const char* name : members) {
    JzSubResultImpl* sub = CreateJzSubResult(name, "Trojan.Member", "Trojan");
    if (sub == nullptr) {
      result->Release();
      return nullptr;
    }
    sub->SetHandleRet(0);
    result->SubResults().push_back(sub);
  }
  return result;
}

}  // namespace testing_support

#endif  // TESTS_API_SAMPLE_RESULT_H_
