// Turning scan items whose engines have finished into the result objects that the host
// receives, and the log line of every finished scan.
#ifndef SCAN_RESULTS_SCAN_RESULT_HELPER_H_
#define SCAN_RESULTS_SCAN_RESULT_HELPER_H_

#include <cstdint>
#include <string>

#include "api/result/jz_result_impl.h"
#include "jz_bundle.h"
#include "jz_scan_item.h"
#include "jzsdk/jzsdk.h"
#include "scan/virus_class/virus_class_mgr.h"

// Builds results from the bundles of scan items: the verdict, hashes, names, the engine
// that reported, the "jz_" properties and, for archives, one sub-result per infected
// member; also error results and the log line of a result. One instance per process
// (Base::single_instance<CScanResultHelper>); the constructor loads the virus-class
// table once, and nothing changes afterwards, so every operation is safe for concurrent
// use. No operation throws. Items passed in must be CJzScanItem objects.
class CScanResultHelper {
 public:
  CScanResultHelper();
  ~CScanResultHelper() = default;
  CScanResultHelper(const CScanResultHelper&) = delete;
  CScanResultHelper& operator=(const CScanResultHelper&) = delete;

  // The result of an item whose engines have finished; `last_step` says that the step
  // just finished was the item's last (always true for synchronous scans). A detected
  // item gives a detected result; an undetected one a safe result, or a failed one
  // (status 1) when an engine's scan of it failed. The caller owns the result; null when
  // no result object can be made.
  JzResultImpl* MakeScanResult(IJZScanItem* item, bool last_step) const;
  // A result with `path`, not detected, `code` and nothing else. When the memory pool
  // has no room the result is made on the heap, so that a request can still be answered;
  // null only when no memory is left at all.
  JzResultImpl* MakeErrorResult(const char* path, int64_t code) const;
  // The safe result of `item` carrying `code`: path, hashes, file type, package and
  // process-id properties; no scanner id, scan item or threat flag. Null as above.
  JzResultImpl* MakeCleanResult(IJZScanItem* item, int64_t code) const;
  // True when the item's merged scan result has a "risk_order" other than 0.
  bool IsDetected(IJZScanItem* item) const;
  // Writes the result's line to the log (level 30); nothing for null.
  void LogResult(IJzResult* result) const;

 private:
  JzResultImpl* MakeDetectedResult(IJZScanItem* item, bool use_cloud_result) const;
  void AddMemberResults(IJZScanItem* item, JzResultImpl* result) const;
  static void CopyHashes(IJZScanItem* item, JzResultImpl* result);
  static void CopyProcessInfo(JzResultImpl* result, IASBundle* basic, bool with_module_name);
  // The main name ("VIRUS_MAIN_NAME") of the class of `report`: "unknown" without a table
  // or a class.
  std::string MainNameOf(IASBundle* report) const;
  // Loads "file.VirusClass.xml" of the installation and sets the table's language to
  // "en-us", in which every main name is classified.
  void LoadVirusClass();

  bool table_loaded_ = false;  // the virus-class table loaded at construction
  VirusClass::CVirusClassMgr virus_classes_;
};

#endif  // SCAN_RESULTS_SCAN_RESULT_HELPER_H_
