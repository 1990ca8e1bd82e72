// Storage for texts a stand-in object answers by pointer.
#ifndef PLATFORM_COMMON_KEPT_TEXTS_H_
#define PLATFORM_COMMON_KEPT_TEXTS_H_

#include <mutex>
#include <set>
#include <string>

namespace standin {

// Keeps each distinct text once, so a pointer answered to a caller stays valid while the
// owning object lives. Safe for concurrent use.
class KeptTexts {
 public:
  // The kept copy of `text`. May throw std::bad_alloc.
  const wchar_t* Keep(std::wstring text);

 private:
  std::mutex mutex_;
  std::set<std::wstring> texts_;  // set nodes never move, so c_str() stays put
};

}  // namespace standin

#endif  // PLATFORM_COMMON_KEPT_TEXTS_H_
