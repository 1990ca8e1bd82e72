/*
 * Builds result objects in a pool block or in ordinary heap memory and takes them apart again.
 * Both factories go through one helper that hands the memory kind to the constructor, and Release
 * later reads that kind to choose the matching way to free. The object owns its sub-results
 * through plain pointers, so only Release disposes of them; destroying the object any other way
 * would leak them.
 */
#include "api/result/jz_result_impl.h"

#include <new>
#include <utility>

#include "base/memory/memory_pool.h"

namespace {

using PooledResultCreator = NrxBase::memmory_pool_object_creator<JzResultImpl>;

JzResultImpl* MakeResult(JzResultMemory memory, const std::string& path, bool detected,
                         long error_code, const std::string& virus_name,
                         const std::string& main_name) noexcept {
  // No try here: Create has to answer null on failure, because an exception leaving this noexcept
  // function would end the process.
  if (memory == JzResultMemory::kPool) {
    return PooledResultCreator::Create(memory, path, detected, error_code, virus_name, main_name);
  }
  try {
    return new JzResultImpl(memory, path, detected, error_code, virus_name, main_name);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

JzResultImpl::JzResultImpl(JzResultMemory memory, const std::string& path, bool detected,
                           long error_code, const std::string& virus_name,
                           const std::string& main_name)
    : detected_(detected),
      error_code_(error_code),
      file_path_(path),
      virus_name_(virus_name),
      main_name_(main_name),
      memory_(memory) {}

JzResultImpl::~JzResultImpl() = default;

void JzResultImpl::Release() {
  properties_.Clear();
  // The list holds plain pointers, so clearing it frees nothing; each sub-result has to be
  // released first. The scan item reference is dropped later, by the destructor.
  for (JzSubResultImpl* sub : sub_results_) sub->Release();
  sub_results_.clear();
  if (memory_ == JzResultMemory::kPool) {
    PooledResultCreator::Destroy(this);
  } else {
    delete this;
  }
}

const char* JzResultImpl::GetProperty(const char* name) {
  return properties_.HasKey(name) ? properties_.GetValue(name) : nullptr;
}

unsigned JzResultImpl::GetSubResultCount() { return static_cast<unsigned>(sub_results_.size()); }

int JzResultImpl::GetSubResult(int index, IJzSubResult** out) {
  // With 3 sub-results, indexes 0 to 2 answer 0, while -1 and 3 answer 1 and leave *out untouched.
  if (out == nullptr || index < 0 || static_cast<size_t>(index) >= sub_results_.size()) return 1;
  *out = sub_results_[static_cast<size_t>(index)];
  return 0;
}

void JzResultImpl::SetProperty(const char* name, const char* data, int length) {
  if (name == nullptr || data == nullptr || length <= 0) return;
  properties_.SetValue(name, data, length);
}

void JzResultImpl::SetFileHash(const std::string& md5, const std::string& sha1) {
  try {
    // Both copies are made before either member changes. Only the copying can run out of memory;
    // the swaps cannot fail.
    std::string md5_copy(md5);
    std::string sha1_copy(sha1);
    file_md5_.swap(md5_copy);
    file_sha1_.swap(sha1_copy);
  } catch (const std::bad_alloc&) {
    // Both keep their texts: a result never shows one new hash beside an old one.
  }
}

JzResultImpl* CreateJzResult(const std::string& path, bool detected, long error_code,
                             const std::string& virus_name, const std::string& main_name) {
  return MakeResult(JzResultMemory::kPool, path, detected, error_code, virus_name, main_name);
}

JzResultImpl* CreateJzResultOnHeap(const std::string& path, bool detected, long error_code,
                                   const std::string& virus_name, const std::string& main_name) {
  return MakeResult(JzResultMemory::kHeap, path, detected, error_code, virus_name, main_name);
}
