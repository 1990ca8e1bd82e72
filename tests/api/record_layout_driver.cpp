/*
 * Serves the C check: the library's path is set before InitBase, because the first bring-up fixes
 * the root.
 */
#include "record_layout_driver.h"

#include "api/scan_result_record.h"
#include "base/loader/bring_up.h"
#include "sample_result.h"
#include "standin_access.h"

ScanResultRecord* BuildSampleRecord(void) {
  testing_support::PretendLibraryIsAt(&testing_support::LibraryInSdkRoot);
  if (InitBase() != 1) return nullptr;
  return CreateScanResultRecord(testing_support::SampleResult({"inner.exe"}));
}

void EndSample(void) { UninitBase(); }
