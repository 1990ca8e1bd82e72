// Scratch buffer for conversions: up to 4096 bytes inline, larger ones on the heap.
#ifndef HULLAPI_IMPL_TEMP_BUFFER_H_
#define HULLAPI_IMPL_TEMP_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

inline void* TempBufferAlloc(size_t bytes) { return std::malloc(bytes); }
inline void TempBufferFree(void* block) { std::free(block); }

// Holds `count` elements of T. A heap block that cannot be had leaves the buffer empty
// (size 0, no data), which callers treat as a failed conversion.
template <class T = char>
class CTempBuffer {
 public:
  static constexpr size_t kInlineBytes = 4096;
  static constexpr size_t kInlineCount = kInlineBytes / sizeof(T);

  CTempBuffer(size_t count, bool zero_fill) : size_(count), length_(count * sizeof(T)) {
    if (count <= kInlineCount) {
      data_ = inline_area_;
    } else if (count <= SIZE_MAX / sizeof(T)) {
      data_ = static_cast<T*>(TempBufferAlloc(length_));
    }
    if (data_ == nullptr) {
      size_ = 0;
      length_ = 0;
    }
    if (zero_fill) ZeroFill();
  }
  CTempBuffer(const CTempBuffer&) = delete;
  CTempBuffer& operator=(const CTempBuffer&) = delete;
  ~CTempBuffer() { Free(); }

  size_t GetSize() const { return size_; }
  T* GetBuffer() const { return data_; }
  const T* GetString() const { return data_; }
  bool IsInline() const { return data_ == inline_area_; }

  void ZeroFill() {
    if (data_ != nullptr) std::memset(data_, 0, length_);
  }
  void Free() {
    if (data_ != nullptr && !IsInline()) TempBufferFree(data_);
    data_ = nullptr;
    size_ = 0;
    length_ = 0;
  }

 private:
  size_t size_;
  size_t length_;  // bytes
  T* data_ = nullptr;
  T inline_area_[kInlineCount];
};

#endif  // HULLAPI_IMPL_TEMP_BUFFER_H_
