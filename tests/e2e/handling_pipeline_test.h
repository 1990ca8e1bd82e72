// A test that brings up the scan engine and then the process-wide handling object, hands
// files to handling as a host does, and releases the handling object before the engine
// whose local engine it borrows.
#ifndef TESTS_E2E_HANDLING_PIPELINE_TEST_H_
#define TESTS_E2E_HANDLING_PIPELINE_TEST_H_

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "handling_requests.h"
#include "pipeline_root.h"
#include "zip_sample.h"

namespace e2e {

// The sample signature that handling may cut out of a file.
inline const std::string kRepairable = "JZSDK-TEST-REPAIRABLE";
// A file whose only detection is that pattern.
inline const std::string kCutFile = "before-" + kRepairable + "-after\n";
inline const std::string kCleanText = "nothing to see here\n";

// A ZIP of a repairable member, the EICAR file (unrepairable) and a clean member, in that
// order, written under `root`.
inline std::string ThreeMemberZip(PipelineRoot& root) {
  return ZipOf(root.path(),
               {{"cut.txt", kCutFile}, {"eicar.com", kEicar}, {"readme.txt", kCleanText}});
}

class HandlingPipelineTest : public PipelineTest {
 protected:
  void TearDown() override {
    lib.Release(&kHandleId);
    PipelineTest::TearDown();
  }

  // The engine with `overrides` and `delays`, then the handling object.
  void StartBoth(const std::map<std::string, std::string>& overrides, EngineDelays delays = {}) {
    Start(overrides, delays);
    ASSERT_EQ(lib.GetInstance(&kHandleId), 0);
    ASSERT_EQ(lib.Init(&kHandleId, nullptr), 0);
  }

  Handled Handle(const std::string& path, Form form, Timing timing) {
    return Agreed(HandleFile(lib, path, form, timing));
  }
  // `record` is the answer of a scan made earlier.
  Handled HandleScanned(ScanResultRecord* record, Timing timing) {
    return Agreed(HandleRecord(lib, record, timing));
  }

 private:
  // The record's statuses are those of the result it carries, refreshed by handling.
  static Handled Agreed(Handled handled) {
    EXPECT_EQ(handled.handle_status, handled.result_handle_status);
    EXPECT_EQ(handled.member_status, handled.result_member_status);
    return handled;
  }
};

}  // namespace e2e

#endif  // TESTS_E2E_HANDLING_PIPELINE_TEST_H_
