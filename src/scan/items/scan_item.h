// One item to scan or handle: its content, the property bags it exchanges with the
// engines, the engines still to run and the links back to whoever waits for it.
#ifndef SCAN_ITEMS_SCAN_ITEM_H_
#define SCAN_ITEMS_SCAN_ITEM_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/memory/memory_pool.h"
#include "base/object/nrx_object_impl.h"
#include "base/object/nrx_smart_ptr.h"
#include "jz_scan_item.h"
#include "scan/items/scan_callbacks.h"

// A scan item in a block of the memory pool, returned there by the last Release. Its
// interface operations answer with codes and never throw, since the engine plug-ins call
// them. It takes no lock: the pipeline lets one task at a time work on an item, and only
// the reference count is shared between threads.
class CJzScanItem
    : public Base::CNrxInterfaceImpl<CJzScanItem, IJZScanItem,
                                     NrxBase::memmory_pool_object_creator<CJzScanItem>> {
 public:
  // One engine of the item's list with what it reported.
  struct _SCANNER_INFO_ {
    int32_t id = 0;
    _nrx_smart_ptr_t<IASBundle> result;  // the latest report, null until the first
    // Container member name to the report for that member, ordered by name.
    std::map<std::wstring, _nrx_smart_ptr_t<IASBundle>> substreams;
  };

  // A new item in *out holding the only reference: NRX_E_INVALIDARG for a null out,
  // NRX_E_OUTOFMEMORY when the pool gives no block.
  static HRESULT CreateInstance(IJZScanItem** out);
  // The object model's form, answering the ISmartUnknown part.
  using CNrxObjectImpl::CreateInstance;

  HRESULT QueryInterface(const IID& iid, void** out) override;

  HRESULT GetName(wchar_t* buffer, uint32_t* capacity) override;
  HRESULT Reserved1() override;
  HRESULT Reserved2() override;
  HRESULT GetBasicInfo(IASBundle** out) override;
  HRESULT Reserved3() override;
  HRESULT Reserved4() override;
  HRESULT GetScanResult(IASBundle** out) override;
  HRESULT GetScannerResult(int32_t engine_id, IASBundle** out) override;
  uint32_t GetScannerCount() override;
  HRESULT Reserved5() override;
  void* GetUserData() override;
  HRESULT SetUserData(void* data) override;
  void* Reserved6() override;
  HRESULT Reserved7() override;
  void* Reserved8() override;
  HRESULT SetName(const wchar_t* name, uint32_t length) override;
  HRESULT Reserved9() override;
  HRESULT GetContent(IJzFileContent** out) override;
  HRESULT SetContent(IJzFileContent* content) override;
  uint32_t GetFlags() override;
  HRESULT SetFlags(uint32_t flags) override;
  HRESULT SetExtraInfo(IASBundle* source) override;
  HRESULT Reserved10() override;
  HRESULT SetBasicInfo(IASBundle* source) override;
  HRESULT Reserved11() override;
  HRESULT SetScanResult(IASBundle* source) override;
  HRESULT AddScannerResult(int32_t engine_id, IASBundle* source) override;
  HRESULT SetSubstreamHandleResult(IASBundle* source) override;

  // Replaces the engine list with one empty entry per id, in the given order; the cursor
  // stays. May throw std::bad_alloc.
  void SetScannerList(const std::vector<unsigned>& ids);
  // The engine at the cursor, 0 past the end.
  int32_t CurrentScannerId() const;
  bool HasMoreScanners() const;
  // Moves the cursor one engine on; true while an engine remains.
  bool AdvanceScanner();
  // Appends the member reports of engine `id`, counted, in ascending member name; nothing
  // for an engine not in the list. May throw std::bad_alloc.
  void GetSubstreamResults(int32_t id, std::vector<_nrx_smart_ptr_t<IASBundle>>& out) const;
  // Sets "substream_handle_ret" in the report of the member `file_name` of engine `id`,
  // when there is one.
  void SetSubstreamHandleRet(int32_t id, const std::wstring& file_name, uint32_t ret);

  // Links and marks, plain stores and loads. The callbacks and the handled result are not
  // counted: their owners outlive the item's work.
  void SetScanCallBack(ISCanCallBack* callback) { scan_callback_ = callback; }
  ISCanCallBack* GetScanCallBack() const { return scan_callback_; }
  void SetScanSyncMark(int32_t mark) { scan_mark_ = mark; }
  int32_t GetScanSyncMark() const { return scan_mark_; }
  void SetHandleCallBack(IHandleCallBack* callback) { handle_callback_ = callback; }
  IHandleCallBack* GetHandleCallBack() const { return handle_callback_; }
  void SetHandleResult(IJzResult* result) { handled_result_ = result; }
  IJzResult* GetHandleResult() const { return handled_result_; }
  void SetHandleSyncMark(int32_t mark) { handle_mark_ = mark; }
  int32_t GetHandleSyncMark() const { return handle_mark_; }
  void SetHandleRet(int32_t ret) { handle_ret_ = ret; }
  int32_t GetHandleRet() const { return handle_ret_; }

  // The status that the item's result reports when no engine detected anything: 0, or
  // the first failure recorded (1 an engine could not scan it, 4 a report or an attribute
  // was lost for want of memory). Recording takes no memory, so it cannot fail itself.
  void RecordFailure(int64_t status);
  int64_t GetFailureStatus() const { return failure_status_.load(); }

 private:
  _SCANNER_INFO_* FindScanner(int32_t id);
  const _SCANNER_INFO_* FindScanner(int32_t id) const;
  // Copies every entry of `source` into `target`, made first when absent; `replace`
  // empties it before. A copy that runs out of memory records the failure.
  HRESULT CopyInto(_nrx_smart_ptr_t<IASBundle>& target, IASBundle* source, bool replace);
  // Records that something was lost for want of memory; answers NRX_E_OUTOFMEMORY.
  HRESULT LostForWantOfMemory();

  void* user_data_ = nullptr;
  uint32_t flags_ = 0;
  int32_t scan_mark_ = 0;    // -17 for a synchronous scan
  int32_t handle_mark_ = 0;  // -17 for a synchronous handling request
  int32_t handle_ret_ = 0;   // the local engine's answer to handling a path
  uint32_t cursor_ = 0;      // index into scanners_
  std::wstring name_;
  _nrx_smart_ptr_t<IASBundle> basic_info_;
  _nrx_smart_ptr_t<IASBundle> extra_info_;
  _nrx_smart_ptr_t<IASBundle> scan_result_;
  _nrx_smart_ptr_t<IJzFileContent> content_;
  std::vector<_SCANNER_INFO_> scanners_;
  ISCanCallBack* scan_callback_ = nullptr;
  IHandleCallBack* handle_callback_ = nullptr;
  IJzResult* handled_result_ = nullptr;
  std::atomic<int64_t> failure_status_{0};
};

#endif  // SCAN_ITEMS_SCAN_ITEM_H_
