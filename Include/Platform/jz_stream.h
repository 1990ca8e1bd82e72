// The random-access stream through which content passes between this library, the
// engines and the file-type module: its root, its property values and its holder.
#ifndef JZ_STREAM_H_
#define JZ_STREAM_H_

#include <cstdint>

#include "nrx_object.h"

// Property id of a stream property. Entries are ordered by the numeric value.
enum tagE_PROPERTY : int32_t {};

// Under this id a stream keeps an object it owns (an IStreamPropertyObject).
constexpr tagE_PROPERTY kPropertyOwnedObject = static_cast<tagE_PROPERTY>(41);

// A typed property value: an integer or a pointer, as the type tag says.
struct tagST_PROPVARIANT {
  int32_t type;
  uint64_t value;
};

// Type tags whose values a stream copies: a NUL-terminated narrow text, and a byte
// block given as a 32-bit little-endian length followed by the bytes (the stream keeps
// the bytes only). Every other tag is kept as the 64 bits given.
constexpr int32_t kPropTypeText = 30;
constexpr int32_t kPropTypeBlob = 8192;

// The object a reader hands to a stream under kPropertyOwnedObject. The stream takes it
// over without adding a reference and, when the entry is replaced, removed or cleared,
// calls Dispose, the ninth operation of the table, and nothing else. The first eight
// operations belong to the reader.
class IStreamPropertyObject {
 public:
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  virtual void Reserved3() = 0;
  virtual void Reserved4() = 0;
  virtual void Reserved5() = 0;
  virtual void Reserved6() = 0;
  virtual void Reserved7() = 0;
  virtual void Reserved8() = 0;
  // Ends the stream's ownership; the object is not used afterwards.
  virtual void Dispose() = 0;

 protected:
  ~IStreamPropertyObject() = default;
};

// Root of the stream family (a root of its own, not ISmartUnknown: the id is passed by
// value). Objects are destroyed only through the count, so the table holds no destructor.
class IMyUnknown {
 public:
  // Adds one reference; answers the new count.
  virtual uint32_t AddRef() = 0;
  // Drops one reference; at 0 the object destroys itself and the call answers 0.
  virtual uint32_t Release() = 0;
  // NRX_S_OK with a counted pointer in *out for IID_IMyUnknown and IID_ITStream;
  // NRX_E_NOINTERFACE with *out null for any other id; NRX_E_INVALIDARG for a null out.
  virtual HRESULT QueryInterface(IID iid, void** out) = 0;

 protected:
  ~IMyUnknown() = default;
};

// A byte source with a size, a current position, a path and a property bag. Results are
// bools and byte counts. One stream is used by one thread at a time; its count may be
// changed from any thread.
class ITStream : public IMyUnknown {
 public:
  // Opens a UTF-8 path for reading; true when open.
  virtual bool Open(const char* path) = 0;
  // Open with a wide path.
  virtual bool OpenW(const wchar_t* path) = 0;
  // Up to `length` bytes at `offset`, clipped at the size; answers the bytes placed in
  // the buffer (0 on failure, at the end, or for a length of 0 or at least 2^31) and
  // moves the position behind them.
  virtual uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) = 0;
  // Moves the position: whence 0 from the start, 1 from the position, 2 from the end.
  // False only for whence 2 that would end before the start. `new_position` may be null.
  virtual bool Seek(int64_t offset, uint64_t* new_position, int32_t whence) = 0;
  // Writes at `offset`; answers the bytes written. The size does not change.
  virtual uint32_t WriteAt(uint64_t offset, const void* buffer, uint32_t length) = 0;
  virtual uint64_t GetSize() = 0;
  // Resizes the file behind the stream; true when done.
  virtual bool SetSize(uint64_t size) = 0;
  // Closes the file and frees the cache; path, size and properties stay.
  virtual void Close() = 0;
  // The UTF-8 path, kept by the stream; "" until an open succeeded.
  virtual const char* GetPath() = 0;
  // Does nothing.
  virtual void Reserved(void* unused) = 0;
  // Stores a copy of `value` (see the type tags); true when stored. A refused or failed
  // store changes nothing.
  virtual bool SetProperty(tagE_PROPERTY id, const tagST_PROPVARIANT* value) = 0;
  // The stored type and value (the stream's own copy, valid until the entry changes).
  virtual bool GetProperty(tagE_PROPERTY id, tagST_PROPVARIANT* out) = 0;
  virtual void RemoveProperty(tagE_PROPERTY id) = 0;
  // Reopens the file at the path for reading and writing; true when open.
  virtual bool ReopenWrite() = 0;
  // ReadAt at the position. True for a length of 0; false for a null buffer or when
  // nothing was read. `bytes_read` may be null.
  virtual bool Read(void* buffer, uint32_t length, uint32_t* bytes_read) = 0;
  // WriteAt at the position, with the results of Read.
  virtual bool Write(const void* buffer, uint32_t length, uint32_t* bytes_written) = 0;
  // Closes and removes the file; true when a file was removed.
  virtual bool Delete() = 0;
  // Renames the file within its directory to `new_name` (UTF-8, no directory) and
  // reopens it; true when renamed. The path changes only with a successful rename.
  virtual bool Rename(const char* new_name) = 0;
  virtual bool RenameW(const wchar_t* new_name) = 0;

 protected:
  ~ITStream() = default;
};

// clang-format off
inline constexpr IID IID_IMyUnknown{0xE04D9145, 0xEDF8, 0x4B48, {0xAE, 0xD7, 0xC5, 0xDC, 0x24, 0x3F, 0x14, 0x67}};
inline constexpr IID IID_ITStream{0x80D49FC5, 0xFA81, 0x4D8A, {0xB9, 0x76, 0xF2, 0x33, 0xC7, 0xCF, 0x7C, 0xDC}};
// clang-format on

// Holds one counted reference to a stream, or nothing. Not copyable: each holder owns
// exactly the reference it took.
template <class T>
class TSmartPtr {
 public:
  TSmartPtr() = default;
  TSmartPtr(const TSmartPtr&) = delete;
  TSmartPtr& operator=(const TSmartPtr&) = delete;
  ~TSmartPtr() {
    if (pointer_ != nullptr) pointer_->Release();
    pointer_ = nullptr;
  }

  // Holds `pointer` with a reference of its own and drops the one held before; assigning
  // the pointer already held changes nothing, and nullptr releases the held stream.
  TSmartPtr& operator=(T* pointer) {
    if (pointer == pointer_) return *this;
    if (pointer_ != nullptr) pointer_->Release();
    pointer_ = pointer;
    if (pointer_ != nullptr) pointer_->AddRef();
    return *this;
  }

  T* Get() const { return pointer_; }
  T* operator->() const { return pointer_; }

 private:
  T* pointer_ = nullptr;
};

#endif  // JZ_STREAM_H_
