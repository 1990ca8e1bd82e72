// The fixture of the engine tests: the base library up for each case (every pool block back
// at its end), engines created by class id through "module.jzscanengbase" as the scan
// manager creates them, private settings given as XML, borrowed instances, items over every
// content kind, and readers of the reports.
#ifndef TESTS_PLATFORM_ENGINE_TEST_SUPPORT_H_
#define TESTS_PLATFORM_ENGINE_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/object/nrx_smart_ptr.h"
#include "fake_content.h"
#include "fake_scan_item.h"
#include "jz_scanner.h"
#include "pool_fixture.h"
#include "temp_sdk_root.h"

namespace engine_test {

using testing_support::CFakeScanItem;

enum class ContentKind { kPath, kBuffer, kStream };

// The kind's name, for parameterised test names.
std::string KindName(ContentKind kind);

// The standard antivirus test string, built at run time.
std::string Eicar();

// An instance borrowed from an engine, given back and released when the holder goes.
class Borrowed {
 public:
  explicit Borrowed(IJzScanner* engine);
  ~Borrowed();
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;

  int32_t answer() const { return answer_; }
  IScannerInstance* get() const { return instance_; }
  IScannerInstance* operator->() const { return instance_; }

 private:
  IJzScanner* engine_;
  IScannerInstance* instance_ = nullptr;
  int32_t answer_;
};

// Properties set on an instance before a scan, as the scan tasks set them.
struct ScanProperties {
  bool package_continue = false;  // "JzSetPackageContinue"
  // "JzControlState" is set to this pointer's address when it is not null.
  std::shared_ptr<JzMainEngineKey::_JzControlState> control_state;
};

// Sets the properties on `instance` and scans `items` with it; answers Scan's answer.
HRESULT ScanOn(IScannerInstance* instance, std::vector<IJZScanItem*> items,
               const ScanProperties& properties = {});
// The same on an instance borrowed from `engine` for the call.
HRESULT ScanWith(IJzScanner* engine, std::vector<IJZScanItem*> items,
                 const ScanProperties& properties = {});

// A control state record holding `state`.
std::shared_ptr<JzMainEngineKey::_JzControlState> ControlState(int32_t state);

class EngineTest : public testing_support::PoolFixture {
 protected:
  void TearDown() override;

  // A new engine of `clsid` through "module.jzscanengbase", owned by the caller; null (and
  // a failure) when it cannot be created.
  static IJzScanner* CreateEngine(const IID& clsid);
  // CreateEngine, the engine held by the fixture until the case ends.
  IJzScanner* NewEngine(const IID& clsid);
  // Init of `engine` with a "private" element holding `attributes` (XML attribute text).
  HRESULT InitWith(IJzScanner* engine, const std::string& attributes);
  // A new engine initialised with `attributes`; fails the case when Init fails.
  IJzScanner* NewInitialisedEngine(const IID& clsid, const std::string& attributes);

  // Writes a file of the case's scratch directory and answers its path.
  std::string WriteFile(const std::string& name, const std::string& contents);
  // What a file of the scratch directory holds.
  std::string ReadFile(const std::string& name) const { return files_.Read(name); }
  std::string ScratchPath(const std::string& name) const { return files_.path() + name; }

  // An item whose content holds `bytes`: a buffer, or a path or a stream over a file of the
  // scratch directory. `md5` (when not empty) goes into its basic information as
  // "file_md5".
  _nrx_smart_ptr_t<IJZScanItem> NewItem(ContentKind kind, const std::string& bytes,
                                        const std::wstring& md5 = {});
  // An item whose content is the path `path`.
  static _nrx_smart_ptr_t<IJZScanItem> NewPathItem(const std::string& path);
  static CFakeScanItem* Fake(IJZScanItem* item) { return static_cast<CFakeScanItem*>(item); }

 private:
  struct ReleaseEngine {
    void operator()(IJzScanner* engine) const { engine->Release(); }
  };

  testing_support::TempSdkRoot files_;
  std::vector<std::unique_ptr<IJzScanner, ReleaseEngine>> engines_;
  int file_number_ = 0;
};

// The wide text under `key`, "<none>" when absent.
std::wstring Text(IASBundle* bag, const char* key);
// The int32 under `key`, -99 when absent.
int Number(IASBundle* bag, const char* key);

// A detection bundle as the engines write it.
void ExpectDetection(IASBundle* bag, const std::wstring& virus_name, int engine_id, int threat);

// The lines of a journal.
std::vector<std::string> Lines(const std::string& text);

}  // namespace engine_test

#endif  // TESTS_PLATFORM_ENGINE_TEST_SUPPORT_H_
