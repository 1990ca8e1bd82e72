// The task that scans the executable memory of one running process with the local engine.
#ifndef SCAN_TASKS_SCAN_PROCESS_TASK_H_
#define SCAN_TASKS_SCAN_PROCESS_TASK_H_

#include <cstdint>
#include <optional>
#include <string>

#include "base/object/nrx_smart_ptr.h"
#include "jz_scan_item.h"
#include "nrx_task.h"
#include "procmem/process_region.h"
#include "scan/items/scan_callbacks.h"
#include "scan/tasks/observed_task.h"

// Names the process item after the program the process runs, makes one stream per
// executable region of the process and scans them one by one on engine 2 until one is
// detected; the detecting stream's verdict and name go to the process item. Every stream
// is released whatever happens. A process whose memory could not be looked at (no stream,
// or none the engine could scan) is marked failed, never answered as safe; one that ran
// out of memory on the way is answered as that (status 4), once. Tells no
// observer of its end; one released without having run reports its item as stopped, so the
// request is still answered. Pooled; made with MakeObject<CScanProcessTask>(pid).
class CScanProcessTask : public CObservedTask<CScanProcessTask> {
 public:
  explicit CScanProcessTask(uint64_t pid) : pid_(pid) {}
  ~CScanProcessTask() override;

  int Run(IThreadPool* pool) override;
  // A process task reports its end to nobody.
  bool SetObserver(ITaskObserver*) override { return false; }

  void SetItem(const _nrx_smart_ptr_t<IJZScanItem>& item) { item_ = item; }
  const _nrx_smart_ptr_t<IJZScanItem>& GetItem() const { return item_; }

 private:
  // Everything of Run but its answer: names the item, parses the process into `streams`
  // and scans them through `sub_item`; the step mode to answer with. May throw.
  int ScanProcess(ProcessStreamList& streams, _nrx_smart_ptr_t<IJZScanItem>& sub_item);
  // Writes the image name, the pid and the process mark into the item's basic information.
  static void SetProcessBasicInfo(IJZScanItem* item, const std::optional<std::string>& name,
                                  uint64_t pid);
  // Gives the sub-item `stream` as its content and names it after the stream.
  static bool BuildStreamItem(IJZScanItem* sub_item, ITStream* stream, bool file_backed);
  enum class StreamScan { kScanned, kNotScanned, kStopped };
  // One scan of the sub-item on engine 2, which is told that nothing stops it (process
  // scans ignore control state 2, whatever a file scan set on the instance): not scanned when the
  // engine is not loaded, lends no instance or fails the scan; stopped when a shut-down ended the
  // wait for an instance.
  static StreamScan ScanWithLocalEngine(IJZScanItem* sub_item);
  static bool IsItemDetected(IJZScanItem* item);
  // The sub-item's verdict and its stream's name go to the process item.
  static void CopyDetection(IJZScanItem* item, IJZScanItem* sub_item);
  static void ReleaseSubItemStream(IJZScanItem* sub_item);
  void NotifyStep(int mode, bool last);

  uint64_t pid_;
  ISCanCallBack* callback_ = nullptr;
  _nrx_smart_ptr_t<IJZScanItem> item_;
  bool ran_ = false;
};

#endif  // SCAN_TASKS_SCAN_PROCESS_TASK_H_
