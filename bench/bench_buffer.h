// The content every benchmark scans: clean pseudo-random bytes, the same for a given size.
#ifndef BENCH_BENCH_BUFFER_H_
#define BENCH_BENCH_BUFFER_H_

#include <cstddef>
#include <random>
#include <string>

namespace bench {

inline constexpr size_t kSmall = size_t{4} << 10;
inline constexpr size_t kLarge = size_t{1} << 20;

inline std::string CleanBuffer(size_t size) {
  std::mt19937 generator(static_cast<unsigned>(size));
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

}  // namespace bench

#endif  // BENCH_BENCH_BUFFER_H_
