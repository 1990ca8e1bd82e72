// The MD5 and SHA1 digests of the files and buffers that are scanned, as wide hexadecimal
// text in the item's basic information ("file_md5", "file_sha1").
#ifndef SCAN_ITEMS_CALC_SCAN_ITEM_INFO_H_
#define SCAN_ITEMS_CALC_SCAN_ITEM_INFO_H_

#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/object/nrx_smart_ptr.h"
#include "jz_bundle.h"
#include "nrx_base.h"
#include "nrx_hash.h"

// Process-wide (Base::single_instance<JzCalcScanItemInfo>) holder of the base library's
// file and buffer digest objects. Init and Uninit are serialised; the calculations take no
// lock and may run on many threads at once, but only between Init and Uninit.
class JzCalcScanItemInfo {
 public:
  // Creates both digest objects from "module.base" unless ready: true when both exist.
  bool Init();
  // Releases both digest objects; the calculations answer false from then on.
  void Uninit();

  // Stores the digests of the file at the wide `path` into `info`. False, with nothing
  // written, when not ready, for a null `info` or when the file cannot be digested; true
  // otherwise, also when one of the two texts could not be made and its key stays unwritten.
  bool CalcFileHash(const wchar_t* path, IASBundle* info);
  // Store the MD5, respectively SHA1, text of `length` bytes at `data` into `info`. False,
  // with nothing written, when not ready, for a null `info`, when the digest object fails,
  // or for a buffer above INT_MAX bytes, which the digest object cannot take (logged).
  bool CalcMemMD5(const void* data, uint32_t length, IASBundle* info);
  bool CalcMemSHA1(const void* data, uint32_t length, IASBundle* info);

 private:
  bool CalcMemHash(const void* data, uint32_t length, int kind, IASBundle* info);

  // Set last by Init, cleared first by Uninit; read without the lock by the calculations.
  std::atomic<bool> ready_{false};
  std::mutex setup_lock_;  // serialises Init and Uninit
  _nrx_smart_ptr_t<INrxFileHash> file_hash_;
  _nrx_smart_ptr_t<INrxMemHash> mem_hash_;
};

#endif  // SCAN_ITEMS_CALC_SCAN_ITEM_INFO_H_
