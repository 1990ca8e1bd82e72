/*
 * Interns texts under a lock; equal texts answer the same pointer.
 */
#include "kept_texts.h"

#include <utility>

namespace standin {

const wchar_t* KeptTexts::Keep(std::wstring text) {
  std::lock_guard<std::mutex> lock(mutex_);
  return texts_.insert(std::move(text)).first->c_str();
}

}  // namespace standin
