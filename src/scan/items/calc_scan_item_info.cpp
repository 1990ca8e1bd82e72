/*
 * Keeps two digest objects behind one ready flag and hands paths and buffers to the helpers that
 * write the digest text into the caller's bundle. Init raises the flag once both objects exist,
 * and the calculations test it without the lock before touching either object. Uninit nulls the
 * pointers under a lock the calculations don't take, so none may still be running when it is
 * called.
 */
#include "scan/items/calc_scan_item_info.h"

#include <climits>

#include "base/loader/module_object.h"
#include "base/logging/logger.h"
#include "scan/items/digest_texts.h"

bool JzCalcScanItemInfo::Init() {
  if (ready_.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> lock(setup_lock_);
  // Another thread may have finished Init while this one waited for the lock, which already orders
  // this relaxed read.
  if (ready_.load(std::memory_order_relaxed)) return true;
  NrxBase::CModuleObject module(NRX_MODULE_BASE);
  module.CreateInstance(mem_hash_);
  module.CreateInstance(file_hash_);
  const bool both = mem_hash_ && file_hash_;
  // The release pairs with the acquire loads, so a thread that reads true also sees both pointers.
  // With one object missing the flag stays false, and a later Init creates both again.
  ready_.store(both, std::memory_order_release);
  return both;
}

void JzCalcScanItemInfo::Uninit() {
  std::lock_guard<std::mutex> lock(setup_lock_);
  ready_.store(false, std::memory_order_release);
  file_hash_ = nullptr;
  mem_hash_ = nullptr;
}

bool JzCalcScanItemInfo::CalcFileHash(const wchar_t* path, IASBundle* info) {
  if (!ready_.load(std::memory_order_acquire) || info == nullptr) return false;
  return StoreFileDigests(file_hash_.Get(), path, info);
}

bool JzCalcScanItemInfo::CalcMemMD5(const void* data, uint32_t length, IASBundle* info) {
  return CalcMemHash(data, length, NRX_DIGEST_MD5, info);
}

bool JzCalcScanItemInfo::CalcMemSHA1(const void* data, uint32_t length, IASBundle* info) {
  return CalcMemHash(data, length, NRX_DIGEST_SHA1, info);
}

bool JzCalcScanItemInfo::CalcMemHash(const void* data, uint32_t length, int kind, IASBundle* info) {
  if (!ready_.load(std::memory_order_acquire) || info == nullptr) return false;
  // The digest object counts bytes in an int; a longer buffer would be cut short or
  // turn negative, so it gets no digest at all and is scanned without one.
  if (length > static_cast<uint32_t>(INT_MAX)) {
    CLogStream<LOG_ERROR>() << L"buffer of [" << length << L"] bytes too large to digest\n";
    return false;
  }
  return StoreBufferDigest(mem_hash_.Get(), data, static_cast<int>(length), kind, info);
}
