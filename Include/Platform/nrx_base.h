// Objects of the base libraries libhullbase.so and libnrxbase.so and of their module
// "module.base" that the library's runtime calls: ids, table orders and request records.
// Unused table slots are kept as Reserved entries so both sides agree on every position.
#ifndef NRX_BASE_H_
#define NRX_BASE_H_

#include <cstddef>
#include <cstdint>

#include "nrx_object.h"

// Module ids understood by the module loader.
#define NRX_MODULE_BASE L"module.base"
#define NRX_MODULE_HULLBASE L"module.hullbase"

// Loads module libraries by module id. Safe for concurrent use.
class INrxModuleLoader : public ISmartUnknown {
 public:
  // A dlopen handle of the module's library, which exports CreateNrxObject; null when the
  // module id is unknown or its library cannot be opened. The loader keeps the handle open.
  virtual void* LoadModule(const wchar_t* module_id) = 0;
};

// Paths of the modules and data files of the installation.
class INrxModuleConfig : public ISmartUnknown {
 public:
  // The library path of a module, or null for an unknown id.
  virtual const wchar_t* GetModulePath(const wchar_t* module_id) = 0;
  // The path of a data file named "file.<name>", or null for an unknown id.
  virtual const wchar_t* GetFilePath(const wchar_t* file_id) = 0;
};

// Conversions, parsing and sleeping. Execute is safe for concurrent use.
class INrxUtils : public ISmartUnknown {
 public:
  virtual HRESULT Execute(int command, void* request) = 0;
};

constexpr int NRX_UTILS_TEXT_TO_GUID = 0x10004;       // NrxTextToGuidRequest
constexpr int NRX_UTILS_WIDE_TO_MULTIBYTE = 0x10100;  // NrxConvertRequest, wide source
constexpr int NRX_UTILS_MULTIBYTE_TO_WIDE = 0x10101;  // NrxConvertRequest, byte source
constexpr int NRX_UTILS_SLEEP = 0x10500;              // NrxSleepRequest

constexpr int NRX_CODE_PAGE_UTF8 = 65001;
constexpr int NRX_CODE_PAGE_GBK = 936;
// UTF-8 for file names, which are bytes and need not be UTF-8: a byte 0x80-0xFF that is not
// part of a valid UTF-8 sequence is the wide character U+DC80 + (byte - 0x80), and the wide
// characters U+DC80-U+DCFF are those bytes again. Valid UTF-8 converts as in NRX_CODE_PAGE_UTF8.
constexpr int NRX_CODE_PAGE_UTF8_PATH = 65101;

// Request of the two conversion commands. Capacities count the terminator; the converter
// writes at most capacity - 1 units, a terminator after them, and the unit count into
// result. A conversion that does not fit, or meets input it cannot convert, fails.
struct NrxConvertRequest {
  int32_t code_page;
  int32_t source_length;         // characters (wide source) or bytes (byte source)
  int32_t destination_capacity;  // bytes (byte output) or wide characters (wide output)
  int32_t result;                // 0 on entry; units written, without the terminator
  const void* source;
  void* destination;
};
static_assert(sizeof(NrxConvertRequest) == 32, "conversion request record is 32 bytes");

struct NrxTextToGuidRequest {
  const wchar_t* text;
  int32_t length;  // characters
  void* guid;      // 16 bytes out, in the layout of IID
};

struct NrxSleepRequest {
  int32_t result;  // 0 on entry; non-zero once slept
  uint32_t padding;
  uint64_t milliseconds;
};
static_assert(sizeof(NrxSleepRequest) == 16, "sleep request record is 16 bytes");

// The runtime of libhullbase.so.
class INrxRuntime : public ISmartUnknown {
 public:
  virtual bool Start() = 0;
  virtual void Stop() = 0;
};

// Set-up step of "module.base", called once after the runtime has started.
class INrxStartup : public ISmartUnknown {
 public:
  virtual HRESULT Setup(uint32_t flags, uint64_t reserved) = 0;
};

// Ids of ISpecialValue::Query and ISpecialValue::GetValue.
constexpr uint32_t NRX_SPECIAL_MODULE_LOCATION = 0x100003;
constexpr uint32_t NRX_SPECIAL_PRODUCT_DIR = 0x200002;
constexpr uint32_t NRX_SPECIAL_CONFIG_DIR = 0x200004;
constexpr uint32_t NRX_SPECIAL_MODULE_DIR = 0x200005;
constexpr uint32_t NRX_SPECIAL_FILE_EXTENSION = 0x20000a;
constexpr int NRX_MODULE_LOCATION_CAPACITY = 1024;

// Directories and other values of the installation. Safe for concurrent use; the texts
// answered stay valid while the object lives.
class ISpecialValue : public ISmartUnknown {
 public:
  // Writes a NUL-terminated wide text of at most `capacity` characters into `buffer`.
  virtual HRESULT Query(uint32_t command, const void* address, wchar_t* buffer, int capacity) = 0;
  // A wide text for the id, or null.
  virtual const wchar_t* GetValue(uint32_t id, const void* argument) = 0;

  // Directory of the product, ending in '/'.
  const wchar_t* GetProductDir() { return GetValue(NRX_SPECIAL_PRODUCT_DIR, nullptr); }
  // Configuration directory, ending in '/'.
  const wchar_t* GetConfigDir() {
    bool create = true;
    return GetValue(NRX_SPECIAL_CONFIG_DIR, &create);
  }
  // A directory whose parent holds the log configuration file.
  const wchar_t* GetModuleDir() {
    bool create = true;
    return GetValue(NRX_SPECIAL_MODULE_DIR, &create);
  }
  // The extension of a path.
  const wchar_t* GetFileExtension(const wchar_t* path) {
    return GetValue(NRX_SPECIAL_FILE_EXTENSION, path);
  }
  // The location of the module that `marker` lies in, into a buffer of
  // NRX_MODULE_LOCATION_CAPACITY characters.
  bool QueryModuleLocation(const void* marker, wchar_t* buffer) {
    return NrxSucceeded(static_cast<uint32_t>(
        Query(NRX_SPECIAL_MODULE_LOCATION, marker, buffer, NRX_MODULE_LOCATION_CAPACITY)));
  }
};

// The memory pool. Alloc answers 16-byte aligned blocks or null; both calls are safe
// for concurrent use.
class INrxMemoryPool : public ISmartUnknown {
 public:
  virtual void* Alloc(size_t bytes) = 0;
  virtual void Free(void* block) = 0;
};

constexpr int NRX_DIGEST_MD5 = 1;
constexpr int NRX_DIGEST_SHA1 = 2;

// Digests of memory buffers.
class INrxMemHash : public ISmartUnknown {
 public:
  virtual void Reserved1() = 0;
  // Writes the digest of `bytes` bytes as lower-case hexadecimal wide text into `out`
  // (41 characters suffice for both kinds).
  virtual HRESULT DigestBuffer(const void* data, int bytes, int kind, wchar_t* out) = 0;
};

// clang-format off
inline constexpr IID IID_INrxModuleLoader{0x62C4D866, 0xAC50, 0x4A39, {0xB2, 0xEC, 0xCA, 0x50, 0xE5, 0xAC, 0x94, 0xCD}};
inline constexpr IID IID_INrxModuleConfig{0x52203844, 0x735C, 0x447B, {0xAC, 0xBC, 0x73, 0x45, 0x63, 0x37, 0x67, 0x2C}};
inline constexpr IID IID_INrxUtils{0xAA40D0F0, 0x0DF8, 0x4E97, {0xB1, 0x42, 0x9D, 0xEF, 0x8D, 0xA7, 0xEE, 0xF6}};
inline constexpr IID IID_INrxRuntime{0xED728A2F, 0x1C16, 0x41AE, {0xAB, 0x6E, 0xEA, 0x53, 0x52, 0x95, 0xDC, 0xBD}};
inline constexpr IID IID_INrxStartup{0xE707C264, 0xB203, 0xE999, {0xED, 0xF7, 0x1B, 0x69, 0x26, 0x28, 0xDB, 0x5F}};
inline constexpr IID IID_ISpecialValue{0xBE29AE26, 0xD1F3, 0x4E58, {0x84, 0x3D, 0x5D, 0x0A, 0x48, 0x5D, 0xFE, 0x24}};
inline constexpr IID IID_INrxMemoryPool{0x33FFD801, 0x4849, 0x4802, {0xA5, 0xDA, 0x5B, 0xB7, 0x29, 0xF1, 0xA0, 0x60}};
inline constexpr IID IID_INrxMemHash{0x0DC96F71, 0x3DB7, 0x4EBE, {0x91, 0xDB, 0x8A, 0x49, 0x94, 0x1C, 0x0F, 0x3B}};

// Objects that are created and held but never called; they answer only ISmartUnknown.
inline constexpr IID IID_NrxHullBaseObject{0x427FB576, 0xCFB6, 0x4786, {0x94, 0x0D, 0xE1, 0xD0, 0x0E, 0x55, 0x21, 0xBA}};
inline constexpr IID IID_NrxLoaderObjectA{0xDCBDC082, 0x7349, 0x4FB8, {0x88, 0x50, 0x35, 0x04, 0xCB, 0x47, 0x7C, 0x72}};
inline constexpr IID IID_NrxLoaderObjectB{0xFC588690, 0x8589, 0x4EDA, {0xBB, 0xB4, 0x2E, 0x41, 0x96, 0x4C, 0xB5, 0x80}};
inline constexpr IID IID_NrxHullModuleObject{0x6A198EE5, 0x9DFB, 0x49AC, {0xAE, 0x5E, 0x53, 0x12, 0xAD, 0xAF, 0xF7, 0x7B}};
inline constexpr IID IID_NrxBaseModuleObject{0xAAB25E44, 0x5DCA, 0x4B2C, {0x97, 0x26, 0xA0, 0x5D, 0x6E, 0xBC, 0xB1, 0xC2}};
// clang-format on

NRX_BIND_IID(INrxModuleLoader, IID_INrxModuleLoader);
NRX_BIND_IID(INrxModuleConfig, IID_INrxModuleConfig);
NRX_BIND_IID(INrxUtils, IID_INrxUtils);
NRX_BIND_IID(INrxRuntime, IID_INrxRuntime);
NRX_BIND_IID(INrxStartup, IID_INrxStartup);
NRX_BIND_IID(ISpecialValue, IID_ISpecialValue);
NRX_BIND_IID(INrxMemoryPool, IID_INrxMemoryPool);
NRX_BIND_IID(INrxMemHash, IID_INrxMemHash);

#endif  // NRX_BASE_H_
