// The ids that the entries of the test-only file-type modules answer
// (get_file_info_probe_module.cpp), so that a test sees which entry the library chose.
#ifndef TESTS_API_GET_FILE_INFO_PROBE_IDS_H_
#define TESTS_API_GET_FILE_INFO_PROBE_IDS_H_

namespace file_type_probe {

// The id each entry of a probe answers.
enum : int {
  kFromGetTypeEx = 101,
  kFromGetTypeExW = 102,
  kFromGetTypeW = 103,
  kFromGetTypeBufferEx = 104,
  kFromGetTypeBuffer = 105,
};

}  // namespace file_type_probe

#endif  // TESTS_API_GET_FILE_INFO_PROBE_IDS_H_
