// The outcome of one scanned or handled item, with the outcomes of its members.
#ifndef API_RESULT_JZ_RESULT_IMPL_H_
#define API_RESULT_JZ_RESULT_IMPL_H_

#include <functional>
#include <string>
#include <vector>

#include "api/result/jz_sub_result_impl.h"
#include "base/bags/string_propertys.h"
#include "base/object/nrx_smart_ptr.h"
#include "jz_bundle.h"
#include "jz_scan_item.h"
#include "jzsdk/jzsdk.h"

// Appends to `out` the member result bundles that engine `scanner_id` recorded on `item`.
// The scan item implementation keeps these bundles (CJzScanItem::GetSubstreamResults has
// this shape), so the caller of UpdateSubResultStatus supplies the way to read them.
using SubstreamResultsReader = std::function<void(IJZScanItem* item, int scanner_id,
                                                  std::vector<_nrx_smart_ptr_t<IASBundle>>& out)>;

// Where a result's memory came from; Release gives it back the same way.
enum class JzResultMemory {
  kPool,  // the memory pool: every result made while the base library is up
  kHeap,  // ordinary heap: answers made before the base library is up
};

// A result object: verdict, hashes, names, codes, named byte properties, the scan item it
// was made from and its sub-results. Single owner and not reference-counted: one Release
// destroys it with its sub-results. The property store always takes its blocks from the
// pool, so properties may only be set while the base library is up; a result without
// properties never calls into the pool, except to give back a pooled result's own block.
// Not safe for concurrent use.
class JzResultImpl final : public IJzResult {
 public:
  // Made only by the factories below.
  JzResultImpl(JzResultMemory memory, const std::string& path, bool detected, long error_code,
               const std::string& virus_name, const std::string& main_name);
  ~JzResultImpl() override;
  JzResultImpl(const JzResultImpl&) = delete;
  JzResultImpl& operator=(const JzResultImpl&) = delete;

  bool IsSuccess() override { return error_code_ == 0; }
  bool IsDetected() override { return detected_; }
  const char* GetFilePath() override { return file_path_.c_str(); }
  const char* GetFileMd5() override { return file_md5_.c_str(); }
  const char* GetFileSha1() override { return file_sha1_.c_str(); }
  const char* GetVirusName() override { return virus_name_.c_str(); }
  const char* GetMainName() override { return main_name_.c_str(); }
  unsigned GetScannerId() override { return scanner_id_; }
  long GetErrorCode() override { return error_code_; }
  // Releases the properties, the sub-results in list order and the scan item, then frees
  // the object.
  void Release() override;
  // The stored bytes (followed by a NUL) of `name`, valid until Release or until the name
  // is set again with a longer value; null for a name never stored.
  const char* GetProperty(const char* name) override;
  long GetHandleStatus() override { return handle_status_; }
  unsigned GetSubResultCount() override;
  // A null out answers 1 as well.
  int GetSubResult(int index, IJzSubResult** out) override;

  // Stores `length` bytes of `data` under `name`; nothing for a null name or data, a
  // length of 0 or below, or when the pool gives no memory.
  void SetProperty(const char* name, const char* data, int length);
  // Replaces both hash texts; when a copy cannot be made both keep their texts.
  void SetFileHash(const std::string& md5, const std::string& sha1);
  void SetScannerId(unsigned scanner_id) { scanner_id_ = scanner_id; }
  void SetHandleStatus(long handle_status) { handle_status_ = handle_status; }
  void SetErrorCode(long error_code) { error_code_ = error_code; }
  // Keeps a counted reference to `item`, dropping the one held before.
  void SetScanItem(IJZScanItem* item) { scan_item_ = item; }
  // The item the result was made from, not counted for the caller; null when none.
  IJZScanItem* GetScanItem() const { return scan_item_.Get(); }

  // Sets each sub-result's status from the handling answer that the local engine left
  // for a member of that name in the scan item's member bundles, read through `read`.
  // Of sub-results with the same name only the first is updated; nothing happens for a
  // result without a scan item, and nothing throws.
  void UpdateSubResultStatus(const SubstreamResultsReader& read);

  // The sub-results, which the result owns and releases: builders append sub-results
  // from CreateJzSubResult to it directly.
  std::vector<JzSubResultImpl*>& SubResults() { return sub_results_; }

 private:
  bool detected_;
  unsigned scanner_id_ = 0;
  long handle_status_ = JZ_STATUS_NOT_HANDLED;
  long error_code_;
  std::string file_path_;
  std::string file_md5_;
  std::string file_sha1_;
  std::string virus_name_;
  std::string main_name_;
  _nrx_smart_ptr_t<IJZScanItem> scan_item_;
  std::vector<JzSubResultImpl*> sub_results_;
  CJzStringPropertys properties_;
  JzResultMemory memory_;
};

// A result in a pool block with copies of the three texts, empty hashes, scanner id 0,
// handle status "not handled", no item, no sub-results and no properties; null when the
// pool gives no memory or a copy cannot be made.
JzResultImpl* CreateJzResult(const std::string& path, bool detected, long error_code,
                             const std::string& virus_name, const std::string& main_name);
// The same result in ordinary heap memory, for answers made while the base library is not
// up (the pool needs it); null when memory runs out.
JzResultImpl* CreateJzResultOnHeap(const std::string& path, bool detected, long error_code,
                                   const std::string& virus_name, const std::string& main_name);

#endif  // API_RESULT_JZ_RESULT_IMPL_H_
