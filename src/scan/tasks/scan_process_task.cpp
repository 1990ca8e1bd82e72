#include "scan/tasks/scan_process_task.h"

#include <memory>
#include <new>
#include <utility>

#include "base/bags/bundle_accessors.h"
#include "base/bags/common_bundle.h"
#include "base/config/conf_helper.h"
#include "base/logging/logger.h"
#include "base/object/single_instance.h"
#include "hullapi/hullapi_string.h"
#include "jz_item_keys.h"
#include "jzsdk/jzsdk.h"
#include "procmem/process_image_name.h"
#include "procmem/process_parse.h"
#include "scan/items/file_content.h"
#include "scan/items/scan_failure_mark.h"
#include "scan/items/scan_item.h"
#include "scan/manager/jz_scan_mgr.h"
#include "scan/profile/scanner_holder.h"
#include "scan/profile/scanner_property_values.h"

namespace {

constexpr int32_t kLocalEngineId = 2;

// Texts from the target (paths of its mappings, its image) as wide text that keeps bytes
// which are not UTF-8.
std::wstring WideOf(const char* text) { return Utf8PathToWide(text != nullptr ? text : ""); }

bool UseProcessVmReadv() {
  CJzConfHelper* conf = Base::single_instance<CJzConfHelper>::instance();
  return conf != nullptr && conf->IsUseProcessVmReadv();
}

// A process scan ignores control state 2; only a shut-down ends its wait for an engine.
bool IsShuttingDown() {
  CJzScanMgr* manager = Base::single_instance<CJzScanMgr>::instance();
  return manager == nullptr || manager->IsShuttingDown();
}

// The list of a parse's streams, each released when the list goes, whatever way the task
// ends.
struct OwnedStreams {
  ProcessStreamList list;
  OwnedStreams() = default;
  OwnedStreams(const OwnedStreams&) = delete;
  OwnedStreams& operator=(const OwnedStreams&) = delete;
  ~OwnedStreams() {
    for (auto& entry : list) {
      if (entry.first != nullptr) entry.first->Release();
    }
  }
};

// The control state a process scan's borrowed instance reads in place of the manager's: it
// is never "stopped", as process scans ignore control state 2, whatever a file scan set on
// the instance before. Never destroyed, since an instance may keep the address until the
// next task sets another.
const std::shared_ptr<JzMainEngineKey::_JzControlState>* NeverStoppedControlState() {
  static const auto* const state = [] {
    auto record = std::make_shared<JzMainEngineKey::_JzControlState>();
    record->state.store(1);  // running
    return new std::shared_ptr<JzMainEngineKey::_JzControlState>(std::move(record));
  }();
  return state;
}

}  // namespace

CScanProcessTask::~CScanProcessTask() {
  // A task dropped unrun still owes its item an answer.
  if (!ran_ && item_) {
    ISCanCallBack* callback = static_cast<CJzScanItem*>(item_.Get())->GetScanCallBack();
    if (callback != nullptr) callback->OnScanStep(true, item_, kStepStopped, true);
  }
  item_ = nullptr;
}

int CScanProcessTask::Run(IThreadPool*) {
  ran_ = true;
  int mode = kStepScanHere;
  {
    OwnedStreams streams;
    _nrx_smart_ptr_t<IJZScanItem> sub_item;
    try {
      mode = ScanProcess(streams.list, sub_item);
    } catch (const std::bad_alloc&) {
      // The process's streams or names could not all be made: answered as the want of
      // memory it is, never as safe.
      MarkScanOutOfMemory(item_.Get());
    } catch (...) {
      MarkScanFailed(item_.Get());
    }
    // The detecting stream is still held by the sub-item's content until here.
    ReleaseSubItemStream(sub_item.Get());
  }
  NotifyStep(mode, true);
  return 0;
}

int CScanProcessTask::ScanProcess(ProcessStreamList& streams,
                                  _nrx_smart_ptr_t<IJZScanItem>& sub_item) {
  CLogStream<LOG_DEBUG>() << L"begin parse [" << static_cast<unsigned long long>(pid_) << L"]\n";
  const ProcessParseOptions& options = SharedProcessParseOptions(&UseProcessVmReadv);
  SetProcessBasicInfo(item_.Get(), GetProcessImageName(pid_), pid_);

  if (!ParseProcessStreams(options, pid_, streams)) {
    CLogStream<LOG_ERROR>() << L"pid[" << static_cast<unsigned long long>(pid_)
                            << L"]parse failed!\n";
    // A process that could not be looked at is not answered as safe.
    MarkScanFailed(item_.Get());
    return kStepScanHere;
  }

  CJzScanItem::CreateInstance(sub_item.ReleaseAndGetAddressOf());
  bool detected = false;
  bool any_scanned = false;
  bool stopped = false;
  if (sub_item) {
    for (auto& entry : streams) {
      if (detected || stopped) break;
      if (!BuildStreamItem(sub_item.Get(), entry.first, entry.second)) continue;
      const StreamScan scan = ScanWithLocalEngine(sub_item.Get());
      stopped = scan == StreamScan::kStopped;
      if (scan != StreamScan::kScanned) continue;
      any_scanned = true;
      detected = IsItemDetected(sub_item.Get());
    }
  }
  if (detected) CopyDetection(item_.Get(), sub_item.Get());
  if (!any_scanned) MarkScanFailed(item_.Get());
  // A scan a shut-down cut short is answered as stopped, not as what it found so far.
  return stopped && !detected ? kStepStopped : kStepScanHere;
}

void CScanProcessTask::NotifyStep(int mode, bool last) {
  callback_ = item_ ? static_cast<CJzScanItem*>(item_.Get())->GetScanCallBack() : nullptr;
  if (callback_ != nullptr) callback_->OnScanStep(true, item_, mode, last);
}

void CScanProcessTask::SetProcessBasicInfo(IJZScanItem* item,
                                           const std::optional<std::string>& name, uint64_t pid) {
  if (item == nullptr) return;
  _nrx_smart_ptr_t<IASBundle> basic;
  item->GetBasicInfo(basic.ReleaseAndGetAddressOf());
  if (!basic) return;
  if (name) {
    const std::wstring wide_name = WideOf(name->c_str());
    basic->SetWString(item_keys::kFilePath, wide_name.c_str());
    basic->SetWString(item_keys::kFileName, wide_name.c_str());
  }
  basic->SetInt64(item_keys::kSdkBasicPid, static_cast<int64_t>(pid));
  basic->SetInt32(item_keys::kSdkIsProcessStream, 1);
}

bool CScanProcessTask::BuildStreamItem(IJZScanItem* sub_item, ITStream* stream, bool file_backed) {
  if (stream == nullptr) return false;
  const std::wstring path = WideOf(stream->GetPath());
  _nrx_smart_ptr_t<IJzFileContent> content;
  sub_item->GetContent(content.ReleaseAndGetAddressOf());
  if (!content) {
    MakeObject<CJzFileContent>(content);
    if (!content) {
      CLogStream<LOG_ERROR>() << L"Create FileContent Instance Failed\n";
      return false;
    }
    sub_item->SetContent(content.Get());
  }
  static_cast<CJzFileContent*>(content.Get())->SetStream(stream);

  _nrx_smart_ptr_t<IASBundle> basic;
  sub_item->GetBasicInfo(basic.ReleaseAndGetAddressOf());
  if (!basic) {
    CreateASBundle(basic.ReleaseAndGetAddressOf());
    if (!basic) {
      CLogStream<LOG_ERROR>() << L"Create Bundle Failed\n";
      return false;
    }
    basic->SetInt32(item_keys::kScanProcessMem, 1);
    sub_item->SetBasicInfo(basic.Get());
    // The item keeps its own copy: name the stream in that one from here on.
    sub_item->GetBasicInfo(basic.ReleaseAndGetAddressOf());
    if (!basic) return false;
  }
  CLogStream<LOG_DEBUG>() << L"build modulename[" << path << L"],size["
                          << static_cast<unsigned long long>(stream->GetSize()) << L"]\n";
  basic->SetWString(item_keys::kFilePath, path.c_str());
  basic->SetInt32(item_keys::kProcessMemModule, file_backed ? 1 : 0);
  return true;
}

CScanProcessTask::StreamScan CScanProcessTask::ScanWithLocalEngine(IJZScanItem* sub_item) {
  CJzScanMgr* manager = Base::single_instance<CJzScanMgr>::instance();
  IJzScanner* engine = manager != nullptr ? manager->FindEngine(kLocalEngineId) : nullptr;
  CScannerHolder holder;
  switch (AcquireScanner(engine, kLocalEngineId, holder, &IsShuttingDown)) {
    case AcquireResult::kLent:
      break;
    case AcquireResult::kStopped:
      return StreamScan::kStopped;
    default:
      return StreamScan::kNotScanned;
  }
  holder.SetProperty(JZ_PROP_CONTROL_STATE, AddressAsValue(NeverStoppedControlState()));
  IJZScanItem* items[] = {sub_item};
  return holder.Scan(items, 1) >= 0 ? StreamScan::kScanned : StreamScan::kNotScanned;
}

bool CScanProcessTask::IsItemDetected(IJZScanItem* item) {
  _nrx_smart_ptr_t<IASBundle> merged;
  item->GetScanResult(merged.ReleaseAndGetAddressOf());
  return merged && GetBundleInt32(merged.Get(), item_keys::kRiskOrder, 0) != 0;
}

void CScanProcessTask::CopyDetection(IJZScanItem* item, IJZScanItem* sub_item) {
  _nrx_smart_ptr_t<IASBundle> merged;
  sub_item->GetScanResult(merged.ReleaseAndGetAddressOf());
  if (!merged || item->SetScanResult(merged.Get()) != NRX_S_OK) {
    // A detection that cannot be carried over must not leave the process answered as safe.
    MarkScanFailed(item);
    return;
  }
  _nrx_smart_ptr_t<IJzFileContent> content;
  sub_item->GetContent(content.ReleaseAndGetAddressOf());
  _nrx_smart_ptr_t<IASBundle> basic;
  item->GetBasicInfo(basic.ReleaseAndGetAddressOf());
  ITStream* stream = nullptr;  // one reference, released here
  if (!content || content->GetStream(&stream) != NRX_S_OK || stream == nullptr) return;
  if (basic) basic->SetWString(item_keys::kSdkBasicModuleName, WideOf(stream->GetPath()).c_str());
  stream->Release();
}

void CScanProcessTask::ReleaseSubItemStream(IJZScanItem* sub_item) {
  if (sub_item == nullptr) return;
  _nrx_smart_ptr_t<IJzFileContent> content;
  sub_item->GetContent(content.ReleaseAndGetAddressOf());
  if (content) content->ResetStream(nullptr);
}
