// Update plug-ins that fail one step of the self-updater's Init, one per build of this
// file: JZ_VARIANT_NO_ENTRY exports no "CreateInstance", JZ_VARIANT_NULL_OBJECT answers no
// object, JZ_VARIANT_INIT_FAILS makes an object whose Init fails. JZ_VARIANT_RELATIVE_ROOT
// makes one that initialises and answers a product root that is not absolute.
#include <cstdint>

#include "jz_update.h"
#include "standin_hooks.h"

#if defined(JZ_VARIANT_INIT_FAILS) || defined(JZ_VARIANT_RELATIVE_ROOT)
namespace {

class VariantPlugin final : public IUpdatePlugin {
 public:
#if defined(JZ_VARIANT_INIT_FAILS)
  int32_t Init(int32_t, const char*, const char*, bool) override { return -1; }
  const wchar_t* GetProductRoot() override { return L""; }
#else
  int32_t Init(int32_t, const char*, const char*, bool) override { return 0; }
  const wchar_t* GetProductRoot() override { return L"relative/root/"; }
#endif
  void Uninit() override {}
  void Release() override { delete this; }
  void Reserved4() override {}
  int32_t GetValue(const wchar_t*, wchar_t*, int32_t*) override { return -1; }
  int32_t AddModule(const UpdateModuleInfo*) override { return -1; }
  int32_t RunUpdate() override { return -1; }
  void SetDownloadCallback(ISDKUpdateCallback*, IDownLoadCallback*) override {}
  const wchar_t* GetDownloadDir() override { return L""; }
  const wchar_t* GetJournalPath() override { return L""; }
};

}  // namespace
#endif

#if defined(JZ_VARIANT_NO_ENTRY)
extern "C" NRX_STANDIN_EXPORT int SomethingElse() { return 0; }
#else
extern "C" NRX_STANDIN_EXPORT int CreateInstance(const void*, void** out) {
#if defined(JZ_VARIANT_INIT_FAILS) || defined(JZ_VARIANT_RELATIVE_ROOT)
  *out = static_cast<IUpdatePlugin*>(new VariantPlugin());
#else
  *out = nullptr;
#endif
  return 0;
}
#endif
