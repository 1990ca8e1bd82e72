// ISpecialValue of "module.base": the installation's directories and file extensions.
#ifndef PLATFORM_MODBASE_SPECIAL_VALUE_H_
#define PLATFORM_MODBASE_SPECIAL_VALUE_H_

#include <cstdint>
#include <mutex>
#include <string>

#include "nrx_base.h"
#include "standin_object.h"

namespace standin {

// Answers, under the SDK root R read when the object is made:
// - Query(NRX_SPECIAL_MODULE_LOCATION): R for any address, when it fits with its NUL in the
//   buffer; other commands NRX_E_NOTIMPL.
// - GetValue: NRX_SPECIAL_PRODUCT_DIR R, NRX_SPECIAL_CONFIG_DIR R + "conf/",
//   NRX_SPECIAL_MODULE_DIR R + "log/" (the log configuration lies in its parent, R); these
//   stay valid while the object lives, and are null while R is unset. The argument of the
//   directory ids is not used.
// - GetValue(NRX_SPECIAL_FILE_EXTENSION, path): the text after the last '.' of the path's
//   last component, empty when there is none, null for a null path. This answer lives in
//   the object and stays valid only until its next extension query, so a caller that
//   shares the object copies the answer before another query can start.
// - any other id: null.
// Safe for concurrent use. (The extension is not kept per thread: the leak checker misreads
// the dynamic thread-local storage of a dlopen'ed library.)
class SpecialValue final : public Object<ISpecialValue, IID_ISpecialValue> {
 public:
  SpecialValue();

  HRESULT Query(uint32_t command, const void* address, wchar_t* buffer, int capacity) override;
  const wchar_t* GetValue(uint32_t id, const void* argument) override;

 private:
  // Directory texts fixed at construction; all empty while the SDK root is unset.
  const std::wstring product_dir_;
  const std::wstring config_dir_;
  const std::wstring log_dir_;

  const wchar_t* FileExtension(const wchar_t* path);

  std::mutex extension_mutex_;
  std::wstring extension_;  // the last extension answered
};

}  // namespace standin

#endif  // PLATFORM_MODBASE_SPECIAL_VALUE_H_
