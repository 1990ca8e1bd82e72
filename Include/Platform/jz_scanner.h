// The scan-engine plug-in interface: the engine object the scan manager loads per engine id
// (IJzScanner), the scanner instances it lends to one task step at a time
// (IScannerInstance), the property keys set on an instance before a scan or handling call,
// and the ids through which engines are created. Engines are built separately and called
// through these tables, so the order of the operations is fixed.
#ifndef JZ_SCANNER_H_
#define JZ_SCANNER_H_

#include <atomic>
#include <cstdint>
#include <memory>

#include "jz_scan_item.h"
#include "nrx_object.h"
#include "nrx_xml.h"

// The one module through which every engine is created, by class id (CreateNrxObject with
// the class id in the place of the interface id).
#define JZ_MODULE_SCAN_ENGINE_BASE L"module.jzscanengbase"

// Engine ids: the cloud engine runs before the local engine.
constexpr uint32_t JZ_ENGINE_ID_CLOUD = 1;
constexpr uint32_t JZ_ENGINE_ID_LOCAL = 2;

// Answers of IJzScanner::AcquireInstance; an answer with the sign bit set is a failure.
constexpr int32_t JZ_ACQUIRE_LENT = 1;       // *out holds an instance with one reference
constexpr int32_t JZ_ACQUIRE_ALL_LENT = 2;   // ask again after 10 ms
constexpr int32_t JZ_ACQUIRE_TRY_LATER = 3;  // ask again after 1000 ms

// IScannerInstance::Scan answers NRX_S_OK once it has written its findings into the items,
// or a failure code; this one says the control state stopped the scan before it finished,
// in which case the item being scanned got no findings.
constexpr HRESULT JZ_SCAN_E_STOPPED = static_cast<HRESULT>(0x80040A01u);

// IScannerInstance::Handle answers this when it handled the item.
constexpr int32_t JZ_HANDLE_DONE = 1;

// Instance properties. Flags take the text "1" or "0".
inline constexpr wchar_t JZ_PROP_ONLY_REPAIR[] = L"JzSetOnlyRepair";
inline constexpr wchar_t JZ_PROP_GET_PACKAGE_LEVELS[] = L"JzIsGetPackageLevels";
inline constexpr wchar_t JZ_PROP_PACKAGE_CONTINUE[] = L"JzSetPackageContinue";
inline constexpr wchar_t JZ_PROP_PACKAGE_SCAN_WITH_HANDLE[] = L"JzPackageScanWithHandle";
inline constexpr wchar_t JZ_PROP_HANDLE_BY_PATH[] = L"JzSetHandlleByPath";
// These two pass an address in the place of the value text: of a
// std::shared_ptr<JzMainEngineKey::_JzControlState>, and of the scan manager's shared
// pointer to its archive-type filter.
inline constexpr wchar_t JZ_PROP_CONTROL_STATE[] = L"JzControlState";
inline constexpr wchar_t JZ_PROP_FILE_TYPE_JUDGE[] = L"JzSetFileTypeJudgePtr";

namespace JzMainEngineKey {

// The control state as the engines read it: 0 after a reset, 1 running, 2 stopped. The
// host's thread writes it while scans read it, hence atomic. This is all an engine needs of
// the record; the library owns it and hands engines the address of its shared pointer.
struct _JzControlState {
  std::atomic<int32_t> state{0};
};

constexpr int32_t JZ_CONTROL_STATE_STOPPED = 2;

}  // namespace JzMainEngineKey

// Root of both engine interfaces: counting only, no interface lookup. Objects are destroyed
// only through the count, so the table holds no destructor.
class IJzScannerUnknown {
 public:
  virtual uint32_t AddRef() = 0;
  // At 0 the object destroys itself and the call answers 0.
  virtual uint32_t Release() = 0;

 protected:
  ~IJzScannerUnknown() = default;
};

class IScannerInstance;

// One loaded engine. The scan manager holds one reference from set-up to shut-down; the
// lending operations are safe for concurrent use, the set-up operations run on one thread.
class IJzScanner : public IJzScannerUnknown {
 public:
  // Wide key and value; the answer is ignored by the caller.
  virtual HRESULT SetOption(const wchar_t* key, const wchar_t* value) = 0;
  // `private_node` is the profile's "private" element of this engine, or null; it is valid
  // only during the call. A failure code refuses the engine.
  virtual HRESULT Init(INrxXmlNode* private_node) = 0;
  // Called once at shut-down.
  virtual HRESULT Uninit() = 0;
  virtual HRESULT SetScannerId(uint32_t id) = 0;
  // The most instances lent at a time.
  virtual HRESULT SetInstanceCount(uint32_t count) = 0;
  // One of the JZ_ACQUIRE_* answers, or a failure code; only JZ_ACQUIRE_LENT fills *out.
  virtual int32_t AcquireInstance(IScannerInstance** out) = 0;
  // Takes back an instance this engine lent; the borrower then drops its own reference.
  virtual HRESULT ReleaseInstance(IScannerInstance* instance) = 0;
  // Reloads the definitions; safe while instances are lent.
  virtual HRESULT Reload() = 0;
};

// One scanner instance, used by one borrower at a time.
class IScannerInstance : public IJzScannerUnknown {
 public:
  // Wide key and value (see the JZ_PROP_* keys); the answer is ignored by the caller.
  virtual HRESULT SetProperty(const wchar_t* key, const wchar_t* value) = 0;
  // Scans `count` items (one, or a batch for the cloud engine) and writes the findings into
  // them before it returns.
  virtual HRESULT Scan(IJZScanItem** items, int32_t count) = 0;
  // Handles `*item` (count 1); JZ_HANDLE_DONE when handled.
  virtual int32_t Handle(IJZScanItem** item, uint32_t count) = 0;
};

// Class ids of the two engines of "module.jzscanengbase", as the engine profile names them.
// clang-format off
inline constexpr IID CLSID_JzCloudEngine{0x5B0C47E1, 0x2D6A, 0x4F3B, {0x9C, 0x11, 0x7E, 0x40, 0xA2, 0x35, 0x6D, 0x01}};
inline constexpr IID CLSID_JzLocalEngine{0x5B0C47E1, 0x2D6A, 0x4F3B, {0x9C, 0x11, 0x7E, 0x40, 0xA2, 0x35, 0x6D, 0x02}};
// clang-format on

#endif  // JZ_SCANNER_H_
