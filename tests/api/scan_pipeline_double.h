// A test double of the scan pipeline and of the front object factory, installed in place of
// the library's own: it records every call and answers as a test sets it up, so the scan
// engine object's start-up, sharing, shut-down and forwarding can be pinned without the
// pipeline behind it.
#ifndef TESTS_API_SCAN_PIPELINE_DOUBLE_H_
#define TESTS_API_SCAN_PIPELINE_DOUBLE_H_

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "jzsdk/jzsdk.h"

namespace pipeline_double {

// What the double answers; the defaults give a pipeline that starts.
struct Setup {
  bool has_scan_mgr = true;
  // Answers of ScanMgrInit in turn; true once they are used up.
  std::deque<bool> scan_mgr_init_answers;
  int control_state = 0;
  bool update_init = false;
  const char* basic_version = nullptr;
  const char* engine_version = nullptr;
  IJzHandleEx* (*make_handle)() = nullptr;
  IJZFileRecognition* (*make_recognition)() = nullptr;
  // Runs inside ScanMgrUninit.
  std::function<void()> during_scan_mgr_uninit;
};

// Everything the double saw. Safe for concurrent use.
class Record {
 public:
  void Add(const std::string& call);
  int Count(const std::string& call) const;
  std::vector<std::string> Calls() const;
  // Forgets everything seen.
  void Clear();

  std::string identity_a;
  std::string identity_b;
  unsigned last_mem_length = 0;
  int last_state = -1;
  ISDKUpdateCallback* update_callback = nullptr;
  ISDKMainCallback* control_state_sdk_callback = nullptr;
  ISDKMainCallback* scan_mgr_sdk_callback = nullptr;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// The setup and record of the one double the front tests use.
Setup& TheSetup();
Record& TheRecord();
// A fresh setup and record, and the double installed as the front's pipeline and object
// factory (SetScanPipeline, SetFrontObjectFactory): call it in a test's set-up, before the
// front is used.
void Reset();

}  // namespace pipeline_double

#endif  // TESTS_API_SCAN_PIPELINE_DOUBLE_H_
