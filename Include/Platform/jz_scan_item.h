// A scan item and its content, as the library hands them to the engine plug-ins. The
// plug-ins call both through their tables, so the order of the operations, reserved
// entries included, is fixed. Results are 32-bit codes; -1 answers "nothing there".
#ifndef JZ_SCAN_ITEM_H_
#define JZ_SCAN_ITEM_H_

#include <cstdint>

#include "jz_bundle.h"
#include "jz_stream.h"
#include "nrx_object.h"

class IJzFileContent;

// The first eighteen entries of the item's table.
class IJZScanItemBase : public ISmartUnknown {
 public:
  // Copies the name and its terminator; *capacity in characters.
  virtual HRESULT GetName(wchar_t* buffer, uint32_t* capacity) = 0;
  virtual HRESULT Reserved1() = 0;
  virtual HRESULT Reserved2() = 0;
  // The basic-information bag, counted; -1 when there is none yet.
  virtual HRESULT GetBasicInfo(IASBundle** out) = 0;
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  // The merged verdict, counted; -1 when there is none yet.
  virtual HRESULT GetScanResult(IASBundle** out) = 0;
  // An engine's latest result, counted; -1 when the engine has none.
  virtual HRESULT GetScannerResult(int32_t engine_id, IASBundle** out) = 0;
  virtual uint32_t GetScannerCount() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual void* GetUserData() = 0;
  virtual HRESULT SetUserData(void* data) = 0;
  virtual void* Reserved6() = 0;
  virtual HRESULT Reserved7() = 0;
  virtual void* Reserved8() = 0;
};

// The rest of the item's table.
class IJZScanItem : public IJZScanItemBase {
 public:
  // A name of 1 to 64 characters.
  virtual HRESULT SetName(const wchar_t* name, uint32_t length) = 0;
  virtual HRESULT Reserved9() = 0;
  // The content, counted; -1 when there is none.
  virtual HRESULT GetContent(IJzFileContent** out) = 0;
  virtual HRESULT SetContent(IJzFileContent* content) = 0;
  virtual uint32_t GetFlags() = 0;
  virtual HRESULT SetFlags(uint32_t flags) = 0;
  // The three setters copy every entry of `source` into the item's own bag, made on the
  // first call; the item keeps no reference to `source`. Extra and basic information keep
  // the keys that `source` lacks; the scan result becomes exactly a copy of `source`.
  virtual HRESULT SetExtraInfo(IASBundle* source) = 0;
  virtual HRESULT Reserved10() = 0;
  virtual HRESULT SetBasicInfo(IASBundle* source) = 0;
  virtual HRESULT Reserved11() = 0;
  virtual HRESULT SetScanResult(IASBundle* source) = 0;
  // An engine's report, of the whole item or of one member of a container; copied. Answers
  // -1 whether or not it was kept.
  virtual HRESULT AddScannerResult(int32_t engine_id, IASBundle* source) = 0;
  // The engine's handling answer for one member of a container; -1 for a null source.
  virtual HRESULT SetSubstreamHandleResult(IASBundle* source) = 0;
};

// Content kinds.
constexpr uint32_t JZ_CONTENT_NONE = 0;
constexpr uint32_t JZ_CONTENT_PATH = 1;
constexpr uint32_t JZ_CONTENT_BUFFER = 2;
constexpr uint32_t JZ_CONTENT_STREAM = 3;

// What an item scans or handles: a path, a memory buffer or a stream.
class IJzFileContent : public ISmartUnknown {
 public:
  virtual HRESULT SetPath(const wchar_t* path) = 0;
  virtual uint32_t GetKind() = 0;
  // The stream, counted (kind 3).
  virtual HRESULT GetStream(ITStream** out) = 0;
  virtual HRESULT ResetStream(void* unused) = 0;
  // The buffer, not copied; valid while the content lives (kind 2).
  virtual HRESULT GetBuffer(const uint8_t** out) = 0;
  virtual uint32_t GetBufferSize() = 0;
  virtual HRESULT Reserved1() = 0;
  // The path; unless `raw`, a long-path prefix is skipped.
  virtual HRESULT GetPath(const wchar_t** out, bool raw) = 0;
  virtual void* Reserved2() = 0;
};

// clang-format off
inline constexpr IID IID_IJZScanItem{0xEEADBA02, 0x7B8C, 0x4C96, {0x90, 0x40, 0xAC, 0x8D, 0x94, 0x7D, 0x58, 0x7C}};
inline constexpr IID IID_IJzFileContent{0x90D0BFD0, 0xB366, 0x4670, {0x8E, 0xB5, 0x05, 0x75, 0x3E, 0x34, 0x97, 0x93}};
// clang-format on
NRX_BIND_IID(IJZScanItem, IID_IJZScanItem);
NRX_BIND_IID(IJzFileContent, IID_IJzFileContent);

#endif  // JZ_SCAN_ITEM_H_
