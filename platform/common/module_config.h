// INrxModuleConfig of libnrxbase.so and of "module.base".
#ifndef PLATFORM_COMMON_MODULE_CONFIG_H_
#define PLATFORM_COMMON_MODULE_CONFIG_H_

#include <string>

#include "kept_texts.h"
#include "nrx_base.h"
#include "sdk_root.h"
#include "standin_object.h"

namespace standin {

// Paths of module libraries (per the module table) and of data files (R/conf/<name> for
// "file.<name>") under the SDK root R read when the object is made. Null answers for unknown
// ids and while the SDK root is unset. Answered paths stay valid while the object lives.
// Safe for concurrent use.
class ModuleConfig final : public Object<INrxModuleConfig, IID_INrxModuleConfig> {
 public:
  const wchar_t* GetModulePath(const wchar_t* module_id) override;
  const wchar_t* GetFilePath(const wchar_t* file_id) override;

 private:
  const std::wstring root_ = WideSdkRoot();
  KeptTexts texts_;
};

}  // namespace standin

#endif  // PLATFORM_COMMON_MODULE_CONFIG_H_
