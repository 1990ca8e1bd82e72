// Process requests through the library as a host makes them, and what their records say.
#ifndef TESTS_E2E_PROCESS_ANSWERS_H_
#define TESTS_E2E_PROCESS_ANSWERS_H_

#include <cstdint>
#include <cstring>
#include <future>
#include <optional>
#include <string>

#include "jzsdk_library.h"
#include "scan_answers.h"
#include "test_latch.h"

namespace e2e {

// A process request's record, copied before it is freed.
struct ProcessAnswer {
  bool present = false;
  long status = -1;
  bool detected = false;
  std::string path;
  // "jz_p_pid": its first 8 bytes. Neither the record nor the result object tells a
  // property's length, so its width cannot be checked from here.
  std::optional<int64_t> pid;
  std::optional<std::string> module;  // "jz_p_mname"
};

inline ProcessAnswer ReadProcessAnswer(ScanResultRecord* record) {
  ProcessAnswer answer;
  if (record == nullptr) return answer;
  answer.present = true;
  answer.status = record->errorCode;
  answer.detected = record->detected != 0;
  answer.path = Text(record->filePath);
  if (const char* pid = record->GetProperty(record, "jz_p_pid")) {
    int64_t value = 0;
    std::memcpy(&value, pid, sizeof value);
    answer.pid = value;
  }
  if (const char* module = record->GetProperty(record, "jz_p_mname")) answer.module = module;
  record->Free(record);
  return answer;
}

inline IJzScanInfo ProcessRequest(uint64_t pid) {
  IJzScanInfo request{};
  request.kind = JZ_SCAN_PROCESS;
  request.target.pid = pid;
  return request;
}

inline ProcessAnswer SyncScanProcess(JzsdkLibrary& lib, uint64_t pid) {
  IJzScanInfo request = ProcessRequest(pid);
  return ReadProcessAnswer(lib.SyncScanStream(&request));
}

// Waits for the answer for at most the generous limit; not present when none came (the
// promise is then left to a callback that may still come).
inline ProcessAnswer ASyncScanProcess(JzsdkLibrary& lib, uint64_t pid) {
  IJzScanInfo request = ProcessRequest(pid);
  auto* answered = new std::promise<ProcessAnswer>;
  std::future<ProcessAnswer> answer = answered->get_future();
  lib.ASyncScanStream(
      &request,
      [](ScanResultRecord* record, void* user) {
        static_cast<std::promise<ProcessAnswer>*>(user)->set_value(ReadProcessAnswer(record));
      },
      answered);
  if (answer.wait_for(testing_support::kGenerousWait) != std::future_status::ready) return {};
  delete answered;
  return answer.get();
}

}  // namespace e2e

#endif  // TESTS_E2E_PROCESS_ANSWERS_H_
