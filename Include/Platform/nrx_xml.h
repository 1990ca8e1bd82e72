// The XML reader of "module.base": a document, its node lists, nodes, elements and
// attributes. Texts answered are owned by the XML objects and stay valid while the node
// (or document) that answered them lives. Out parameters receive counted pointers.
#ifndef NRX_XML_H_
#define NRX_XML_H_

#include <cstdint>

#include "nrx_object.h"

class INrxXmlNode;
class INrxXmlNodeList;

constexpr int NRX_XML_NODE_ELEMENT = 1;

// A loaded document.
class INrxXmlDocument : public ISmartUnknown {
 public:
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  // The document's top-level nodes.
  virtual HRESULT GetChildren(INrxXmlNodeList** out) = 0;
  virtual void Reserved3() = 0;
  virtual void Reserved4() = 0;
  // Loads a file (wide path; the flag is reserved, 0). No DTD or external entity is
  // processed. A negative code on failure.
  virtual HRESULT Load(const wchar_t* path, int flag) = 0;
};

// An ordered list of nodes.
class INrxXmlNodeList : public ISmartUnknown {
 public:
  virtual HRESULT GetCount(int* out) = 0;
  // The node at `index`; a failure code and a null out past the end.
  virtual HRESULT GetItem(uint32_t index, INrxXmlNode** out) = 0;
};

// A node of a document. Element nodes also answer INrxXmlElement and INrxXmlAttributes.
class INrxXmlNode : public ISmartUnknown {
 public:
  // NRX_XML_NODE_ELEMENT for an element; other kinds answer other values.
  virtual int GetType() = 0;
  // The child elements with a tag name (case-sensitive).
  virtual HRESULT GetChildrenByName(const wchar_t* name, INrxXmlNodeList** out) = 0;
  // The first child element with a tag name; a failure code and a null out when none.
  virtual HRESULT GetChildByName(const wchar_t* name, INrxXmlNode** out) = 0;
};

// An element node; its operations are reached through INrxXmlAttributes.
class INrxXmlElement : public ISmartUnknown {};

// The tag name and attributes of an element.
class INrxXmlAttributes : public ISmartUnknown {
 public:
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  virtual void Reserved3() = 0;
  virtual void Reserved4() = 0;
  virtual void Reserved5() = 0;
  // The element's tag name, or null.
  virtual const wchar_t* GetName() = 0;
  // The value of an attribute, or null when the element has none of that name.
  virtual const wchar_t* GetAttribute(const wchar_t* name) = 0;
};

// clang-format off
inline constexpr IID IID_INrxXmlDocument{0x6030870B, 0xD011, 0x44C5, {0x99, 0x62, 0x31, 0xD2, 0x7E, 0xDB, 0x65, 0xD2}};
inline constexpr IID IID_INrxXmlElement{0xD3477470, 0xF799, 0x4370, {0xBB, 0x6F, 0x4B, 0xF3, 0xF1, 0xBE, 0x07, 0x57}};
inline constexpr IID IID_INrxXmlAttributes{0x6A03E53A, 0x1C96, 0x40AE, {0xBD, 0xCD, 0x7E, 0x0F, 0x2A, 0xCB, 0xCB, 0xF3}};
// clang-format on
NRX_BIND_IID(INrxXmlDocument, IID_INrxXmlDocument);
NRX_BIND_IID(INrxXmlElement, IID_INrxXmlElement);
NRX_BIND_IID(INrxXmlAttributes, IID_INrxXmlAttributes);

#endif  // NRX_XML_H_
