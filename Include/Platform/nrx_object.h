// The object model shared by this library, the base libraries and every plug-in module:
// 16-byte interface ids, 32-bit result codes and the three-operation interface root.
#ifndef NRX_OBJECT_H_
#define NRX_OBJECT_H_

#include <cstdint>
#include <cstring>

// Interface id in the layout of a GUID: three little-endian fields, then 8 bytes.
// Ids are compared by value: the same id may live at several addresses.
struct IID {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(IID) == 16, "an interface id is 16 bytes");

inline bool operator==(const IID& a, const IID& b) { return std::memcmp(&a, &b, sizeof(IID)) == 0; }
inline bool operator!=(const IID& a, const IID& b) { return !(a == b); }

// Internal results in the manner of HRESULT: success while bit 31 is clear.
using HRESULT = int32_t;

constexpr HRESULT NRX_S_OK = 0;
constexpr HRESULT NRX_S_BUFFER_TOO_SMALL = 201;  // required length written back
constexpr HRESULT NRX_E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT NRX_E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);  // or module not loaded
constexpr HRESULT NRX_E_KEY_ABSENT = static_cast<HRESULT>(0x80040005u);   // or of another type
constexpr HRESULT NRX_E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT NRX_E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT NRX_E_FAIL = static_cast<HRESULT>(0x80004005u);

inline bool NrxSucceeded(uint32_t code) { return (code & 0x80000000u) == 0; }
inline bool NrxFailed(uint32_t code) { return (code & 0x80000000u) != 0; }

// Root of every interface. Objects are destroyed only through the count, so the
// table holds no destructor.
class ISmartUnknown {
 public:
  // Adds one reference; answers the new count.
  virtual uint32_t AddRef() = 0;
  // Drops one reference; at 0 the object destroys itself and the call answers 0.
  virtual uint32_t Release() = 0;
  // NRX_S_OK with a counted pointer in *out, or NRX_E_NOINTERFACE with *out untouched.
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;

 protected:
  ~ISmartUnknown() = default;
};

// Binds an interface type to its id; specialised once per interface by NRX_BIND_IID.
template <class I>
struct _nrx_object_IIID;

#define NRX_BIND_IID(Interface, id_constant)              \
  template <>                                             \
  struct _nrx_object_IIID<Interface> {                    \
    static const IID* GetIID() { return &(id_constant); } \
  }

// The factory every base library and module library exports.
extern "C" {
typedef HRESULT (*NrxCreateObjectFn)(const IID* iid, void** out);
}
#define NRX_CREATE_OBJECT_SYMBOL "CreateNrxObject"

inline constexpr IID IID_ISmartUnknown{
    0x6DADA238, 0x8BD1, 0x4DE4, {0xA2, 0x24, 0x7D, 0x27, 0x53, 0x9D, 0xA9, 0x95}};
NRX_BIND_IID(ISmartUnknown, IID_ISmartUnknown);

#endif  // NRX_OBJECT_H_
