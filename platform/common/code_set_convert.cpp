#include "code_set_convert.h"

#include <iconv.h>

#include <map>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace standin {
namespace {

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

// Guards the cache and its end. Constant-initialised and trivially destructible, so it
// stays usable by conversions that run on other threads while the process exits, after the
// cache itself is destroyed.
std::mutex cache_mutex;
static_assert(std::is_trivially_destructible_v<std::mutex>,
              "the cache's mutex must outlive the cache at exit");

// Opening a descriptor looks the converter up each time and costs far more than a short
// conversion, so descriptors that finished a conversion are kept per direction and lent to
// the next one. A descriptor serves one conversion at a time; each is reset before use.
// Once destroyed (at exit or unload), conversions open and close their own descriptors.
class DescriptorCache {
 public:
  ~DescriptorCache() {
    std::lock_guard<std::mutex> lock(cache_mutex);
    gone_ = true;
    for (auto& entry : idle_) {
      for (iconv_t descriptor : entry.second) iconv_close(descriptor);
    }
    idle_.clear();
  }

  // REQUIRES: cache_mutex is held.
  static bool Gone() { return gone_; }

  // REQUIRES: cache_mutex is held and the cache is not gone. kNoDescriptor when none is idle.
  iconv_t TakeIdle(const char* from, const char* to) {
    auto found = idle_.find(Direction(from, to));
    if (found == idle_.end() || found->second.empty()) return kNoDescriptor;
    iconv_t descriptor = found->second.back();
    found->second.pop_back();
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    return descriptor;
  }

  // REQUIRES: cache_mutex is held and the cache is not gone. Throws when there is no room.
  void Keep(const char* from, const char* to, iconv_t descriptor) {
    idle_[Direction(from, to)].push_back(descriptor);
  }

 private:
  using Direction = std::pair<std::string, std::string>;

  std::map<Direction, std::vector<iconv_t>> idle_;

  // A plain flag, read and written under cache_mutex, valid after every destructor has run.
  static bool gone_;
};

bool DescriptorCache::gone_ = false;

DescriptorCache& Descriptors() {
  static DescriptorCache cache;
  return cache;
}

iconv_t TakeDescriptor(const char* from, const char* to) {
  {
    std::lock_guard<std::mutex> lock(cache_mutex);
    if (!DescriptorCache::Gone()) {
      iconv_t descriptor = Descriptors().TakeIdle(from, to);
      if (descriptor != kNoDescriptor) return descriptor;
    }
  }
  return iconv_open(to, from);
}

void GiveDescriptor(const char* from, const char* to, iconv_t descriptor) {
  {
    std::lock_guard<std::mutex> lock(cache_mutex);
    if (!DescriptorCache::Gone()) {
      try {
        Descriptors().Keep(from, to, descriptor);
        return;
      } catch (...) {
        // No room to keep it.
      }
    }
  }
  iconv_close(descriptor);
}

}  // namespace

long ConvertCodeSet(const char* from, const char* to, const void* in, size_t in_bytes, void* out,
                    size_t out_bytes) {
  iconv_t descriptor = kNoDescriptor;
  try {
    descriptor = TakeDescriptor(from, to);
  } catch (...) {
    return -1;  // out of memory; nothing may throw across the library boundary
  }
  if (descriptor == kNoDescriptor) {
    return -1;
  }
  // iconv's interface takes a non-const input pointer but does not write through it.
  char* in_next = const_cast<char*>(static_cast<const char*>(in));
  char* out_next = static_cast<char*>(out);
  size_t out_left = out_bytes;
  bool converted = iconv(descriptor, &in_next, &in_bytes, &out_next, &out_left) != size_t(-1);
  // Emits the closing shift sequence of a stateful code set; none of ours has one.
  converted = converted && iconv(descriptor, nullptr, nullptr, &out_next, &out_left) != size_t(-1);
  GiveDescriptor(from, to, descriptor);
  return converted ? static_cast<long>(out_bytes - out_left) : -1;
}

bool Utf8ToWide(const std::string& text, std::wstring* wide) {
  // Every UTF-8 byte yields at most one character.
  wide->assign(text.size(), L'\0');
  const long written = ConvertCodeSet("UTF-8", kWideCodeSet, text.data(), text.size(), &(*wide)[0],
                                      text.size() * sizeof(wchar_t));
  if (written < 0) {
    return false;
  }
  wide->resize(static_cast<size_t>(written) / sizeof(wchar_t));
  return true;
}

bool WideToUtf8(const std::wstring& wide, std::string* utf8) {
  // Every character yields at most four UTF-8 bytes.
  constexpr size_t kMaxUtf8Bytes = 4;
  utf8->assign(wide.size() * kMaxUtf8Bytes, '\0');
  const long written = ConvertCodeSet(kWideCodeSet, "UTF-8", wide.data(),
                                      wide.size() * sizeof(wchar_t), &(*utf8)[0], utf8->size());
  if (written < 0) {
    return false;
  }
  utf8->resize(static_cast<size_t>(written));
  return true;
}

}  // namespace standin
