// Which SDK root a bench program measures.
#ifndef BENCH_SDK_ROOT_H_
#define BENCH_SDK_ROOT_H_

#include <cstdlib>
#include <string>

namespace bench {

// The SDK root to measure, ending in '/': JZSDK_BENCH_SDK_ROOT from the environment when set
// (so that this build's programs also measure an older build's root), else the root this
// build assembles.
inline const std::string& SdkRoot() {
  static const std::string root = [] {
    const char* chosen = std::getenv("JZSDK_BENCH_SDK_ROOT");
    std::string path = chosen != nullptr && *chosen != '\0' ? chosen : JZSDK_BENCH_SDK_ROOT;
    return path.back() == '/' ? path : path + '/';
  }();
  return root;
}

}  // namespace bench

#endif  // BENCH_SDK_ROOT_H_
