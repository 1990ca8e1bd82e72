// Handling requests as a host makes them through libjzsdk.so: a file handled by the record
// of its scan or by its path, synchronously or asynchronously, and what the answered record
// says. Free of gtest, so that host programs of the tests use it too.
#ifndef TESTS_E2E_HANDLING_REQUESTS_H_
#define TESTS_E2E_HANDLING_REQUESTS_H_

#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "jzsdk_library.h"

namespace e2e {

enum class Form { kByResult, kByPath };
enum class Timing { kSync, kAsync };

// What one handling answered: the record's statuses, member statuses in order, and the
// same statuses as the result object the record carries reads them (-1 for a member
// without a sub-record).
struct Handled {
  bool present = false;
  long error_code = -1;  // the scan's, or the path handling's
  bool detected = false;
  long handle_status = -1;
  std::vector<long> member_status;
  long result_handle_status = -1;
  std::vector<long> result_member_status;
};

// Reads `record` (null: nothing answered) and frees it.
inline Handled ReadHandled(ScanResultRecord* record) {
  Handled handled;
  if (record == nullptr) return handled;
  handled.present = true;
  handled.error_code = record->errorCode;
  handled.detected = record->detected != 0;
  handled.handle_status = record->handleStatus;
  handled.result_handle_status = static_cast<IJzResult*>(record->result)->GetHandleStatus();
  SubResultRecord** members = ScanResultRecordSubResults(record);
  for (uint32_t i = 0; i < record->subCount; ++i) {
    const bool built = members[i] != nullptr;
    handled.member_status.push_back(built ? members[i]->status : -1);
    handled.result_member_status.push_back(
        built ? static_cast<IJzSubResult*>(members[i]->subResult)->GetStatus() : -1);
  }
  record->Free(record);
  return handled;
}

// `handled` as one line of text, and back: how a host program of the tests tells the test
// what it was answered.
inline std::string HandledText(const Handled& handled) {
  std::ostringstream text;
  text << handled.present << ' ' << handled.error_code << ' ' << handled.detected << ' '
       << handled.handle_status << ' '
       << handled.result_handle_status << ' ' << handled.member_status.size();
  for (size_t i = 0; i < handled.member_status.size(); ++i) {
    text << ' ' << handled.member_status[i] << ' ' << handled.result_member_status[i];
  }
  return text.str();
}
inline Handled HandledFromText(const std::string& line) {
  std::istringstream text(line);
  Handled handled;
  size_t members = 0;
  text >> handled.present >> handled.error_code >> handled.detected >> handled.handle_status >>
      handled.result_handle_status >> members;
  for (size_t i = 0; i < members && text; ++i) {
    long status = -1;
    long result_status = -1;
    text >> status >> result_status;
    handled.member_status.push_back(status);
    handled.result_member_status.push_back(result_status);
  }
  if (!text) return {};  // not the whole text: nothing was answered
  return handled;
}

inline void DeliverHandled(ScanResultRecord* record, void* user) {
  static_cast<std::promise<Handled>*>(user)->set_value(ReadHandled(record));
}

// Hands `record`, the answer of a scan, to handling and reads what it answers.
inline Handled HandleRecord(JzsdkLibrary& lib, ScanResultRecord* record, Timing timing) {
  if (record == nullptr) return {};
  if (timing == Timing::kSync) {
    lib.SyncHandle(record);
    return ReadHandled(record);
  }
  std::promise<Handled> answer;
  lib.ASyncHandle(record, DeliverHandled, &answer);
  return answer.get_future().get();
}

// Handles the file at `path`: scanned first and handled by the record of that scan, or
// handled by its path.
inline Handled HandleFile(JzsdkLibrary& lib, const std::string& path, Form form, Timing timing) {
  if (form == Form::kByResult) {
    return HandleRecord(lib, lib.SyncScanFileA(path.c_str(), nullptr), timing);
  }
  if (timing == Timing::kSync) return ReadHandled(lib.SyncHandleFileA(path.c_str()));
  std::promise<Handled> answer;
  lib.ASyncHandleFileA(path.c_str(), DeliverHandled, &answer);
  return answer.get_future().get();
}

}  // namespace e2e

#endif  // TESTS_E2E_HANDLING_REQUESTS_H_
