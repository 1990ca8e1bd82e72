/*
 * Builds engines, their private settings and the items they scan, and reads back what they report.
 * Settings travel as text: attributes are written into a small XML file, parsed, and handed to
 * Init as a node. Contents become a fake content inside a fake item, over memory or over a
 * numbered scratch file. Scans go through a borrowed instance that receives its properties first
 * and is given back afterwards. Engines kept by the fixture are released in TearDown, before the
 * base fixture closes down.
 */
#include "engine_test_support.h"

#include <sstream>

#include "base/bags/bundle_accessors.h"
#include "base/bags/common_bundle.h"
#include "base/bags/xml_accessors.h"
#include "base/loader/module_object.h"
#include "base/streams/stream_by_bapi.h"
#include "jz_item_keys.h"
#include "scan/profile/load_xml_root.h"

namespace engine_test {

namespace {

// Widens byte by byte, which is right for ASCII only; a multi-byte UTF-8 character would become
// several wide ones.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The kind says which of path, buffer and stream counts; callers leave the others empty. The
// content is moved into the item, which then holds it.
_nrx_smart_ptr_t<IJZScanItem> MakeItem(uint32_t kind, const std::wstring& path,
                                       const std::string& buffer, std::shared_ptr<ITStream> stream,
                                       _nrx_smart_ptr_t<IASBundle> basic) {
  _nrx_smart_ptr_t<IJzFileContent> content;
  EXPECT_EQ(MakeObject<FakeContent>(content, kind, path, buffer, std::move(stream)), NRX_S_OK);
  _nrx_smart_ptr_t<IJZScanItem> item;
  EXPECT_EQ(MakeObject<CFakeScanItem>(item, std::move(content), std::move(basic)), NRX_S_OK);
  // The check is needed because EXPECT_EQ records a failure and carries on, leaving item null.
  if (item) static_cast<CFakeScanItem*>(item.Get())->Record();
  return item;
}

}  // namespace

std::string KindName(ContentKind kind) {
  switch (kind) {
    case ContentKind::kPath:
      return "Path";
    case ContentKind::kBuffer:
      return "Buffer";
    case ContentKind::kStream:
      return "Stream";
  }
  return "Unknown";
}

std::string Eicar() {
  // Joined from two halves, so the whole string does not stand in this source, where a scanner
  // could match it.
  return std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-") + "ANTIVIRUS-TEST-FILE!$H+H*";
}

// Relies on instance_ being declared before answer_. Members are initialised in that order, so
// instance_ is null before AcquireInstance fills it; swapped, the null would overwrite the lent
// pointer.
Borrowed::Borrowed(IJzScanner* engine)
    : engine_(engine), answer_(engine->AcquireInstance(&instance_)) {}

Borrowed::~Borrowed() {
  // A refused borrow left the pointer null, so there is no loan to end. The engine is not kept
  // alive by this holder and must outlast it.
  if (instance_ == nullptr) return;
  engine_->ReleaseInstance(instance_);
  instance_->Release();
}

HRESULT ScanOn(IScannerInstance* instance, std::vector<IJZScanItem*> items,
               const ScanProperties& properties) {
  // Written on every call, because instances are reused and could carry the value of an earlier
  // scan. The control state is only written when given.
  instance->SetProperty(JZ_PROP_PACKAGE_CONTINUE, properties.package_continue ? L"1" : L"0");
  if (properties.control_state != nullptr) {
    // Passes the address of the caller's shared_ptr, so properties must stay alive until Scan
    // returns.
    instance->SetProperty(JZ_PROP_CONTROL_STATE,
                          reinterpret_cast<const wchar_t*>(&properties.control_state));
  }
  return instance->Scan(items.data(), static_cast<int32_t>(items.size()));
}

HRESULT ScanWith(IJzScanner* engine, std::vector<IJZScanItem*> items,
                 const ScanProperties& properties) {
  Borrowed instance(engine);
  EXPECT_EQ(instance.answer(), JZ_ACQUIRE_LENT);
  if (instance.get() == nullptr) return NRX_E_FAIL;
  return ScanOn(instance.get(), std::move(items), properties);
}

std::shared_ptr<JzMainEngineKey::_JzControlState> ControlState(int32_t state) {
  auto record = std::make_shared<JzMainEngineKey::_JzControlState>();
  record->state = state;
  return record;
}

void EngineTest::TearDown() {
  // Releases the engines while the base fixture is still up. Left to the destructor, this would
  // happen after its TearDown.
  engines_.clear();
  PoolFixture::TearDown();
}

IJzScanner* EngineTest::CreateEngine(const IID& clsid) {
  NrxBase::CModuleObject module(JZ_MODULE_SCAN_ENGINE_BASE);
  EXPECT_TRUE(module.IsValid());
  void* out = nullptr;
  EXPECT_EQ(module.CreateInstance(clsid, &out), NRX_S_OK);
  // The module object goes at the return, while the engine lives on with the caller's reference.
  // out stays null if creation fails.
  return static_cast<IJzScanner*>(out);
}

IJzScanner* EngineTest::NewEngine(const IID& clsid) {
  IJzScanner* engine = CreateEngine(clsid);
  if (engine != nullptr) engines_.emplace_back(engine);
  return engine;
}

HRESULT EngineTest::InitWith(IJzScanner* engine, const std::string& attributes) {
  const std::string path =
      WriteFile("private.xml", "<profile><private " + attributes + "/></profile>");
  _nrx_smart_ptr_t<INrxXmlNode> root = LoadXmlRoot(Wide(path).c_str(), L"profile");
  _nrx_smart_ptr_t<INrxXmlNode> node = SelectXmlNode(root, L"private");
  EXPECT_TRUE(node) << attributes;
  return engine->Init(node.Get());
}

IJzScanner* EngineTest::NewInitialisedEngine(const IID& clsid, const std::string& attributes) {
  IJzScanner* engine = NewEngine(clsid);
  if (engine != nullptr) {
    // A failed Init marks the case failed but still returns the engine, so null means only that
    // creation failed.
    EXPECT_EQ(InitWith(engine, attributes), NRX_S_OK) << attributes;
  }
  return engine;
}

std::string EngineTest::WriteFile(const std::string& name, const std::string& contents) {
  files_.Write(name, contents);
  // No separator is added, so the directory path has to end with one.
  return files_.path() + name;
}

_nrx_smart_ptr_t<IJZScanItem> EngineTest::NewItem(ContentKind kind, const std::string& bytes,
                                                  const std::wstring& md5) {
  _nrx_smart_ptr_t<IASBundle> basic = MakeASBundle();
  EXPECT_TRUE(basic);
  // Without an md5 the key stays absent and is not stored as empty text.
  if (basic && !md5.empty()) basic->SetWString(item_keys::kFileMd5, md5.c_str());
  if (kind == ContentKind::kBuffer)
    return MakeItem(JZ_CONTENT_BUFFER, L"Mem", bytes, nullptr, basic);
  // Counts up first, giving content1, content2 and so on, so a later item does not overwrite the
  // file behind an earlier one.
  const std::wstring path = Wide(WriteFile("content" + std::to_string(++file_number_), bytes));
  if (kind == ContentKind::kPath) return MakeItem(JZ_CONTENT_PATH, path, {}, nullptr, basic);
  // false selects the small cache. The content gets the stream but no path.
  std::shared_ptr<ITStream> stream = CStreamByBapi::Create(path.c_str(), false);
  EXPECT_NE(stream, nullptr);
  return MakeItem(JZ_CONTENT_STREAM, {}, {}, std::move(stream), basic);
}

// The file is neither written nor checked, so the path may name one that does not exist.
_nrx_smart_ptr_t<IJZScanItem> EngineTest::NewPathItem(const std::string& path) {
  return MakeItem(JZ_CONTENT_PATH, Wide(path), {}, nullptr, MakeASBundle());
}

std::wstring Text(IASBundle* bag, const char* key) { return GetBundleWString(bag, key, L"<none>"); }

int Number(IASBundle* bag, const char* key) { return GetBundleInt(bag, key, -99); }

void ExpectDetection(IASBundle* bag, const std::wstring& virus_name, int engine_id, int threat) {
  // A fatal failure leaves this helper only; the calling case runs on.
  ASSERT_NE(bag, nullptr);
  EXPECT_EQ(Text(bag, item_keys::kVirusName), virus_name);
  EXPECT_EQ(Number(bag, item_keys::kRiskOrder), 1);
  EXPECT_EQ(Number(bag, item_keys::kRiskClass), 1);
  EXPECT_EQ(Number(bag, item_keys::kScannerId), engine_id);
  EXPECT_EQ(Number(bag, item_keys::kThreatVirus), threat);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // A final newline adds no empty entry: "a\nb\n" gives two lines, and empty text gives none.
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace engine_test
