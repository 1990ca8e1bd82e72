// INrxXmlDocument of "module.base": an XML file parsed with pugixml.
#ifndef PLATFORM_MODBASE_XML_DOCUMENT_H_
#define PLATFORM_MODBASE_XML_DOCUMENT_H_

#include <mutex>

#include "nrx_xml.h"
#include "standin_object.h"
#include "xml_node.h"

namespace standin {

// - Load(path, flag): reads the regular file at the wide path (as UTF-8; the flag is
//   ignored) and parses it, replacing what was loaded before. Comments, processing
//   instructions, the XML declaration and the DOCTYPE are kept as nodes. The DOCTYPE is
//   kept as written and never processed: no DTD is read and no declared entity is expanded,
//   neither from outside nor inline, so references to them stay as written in the text.
//   Answers NRX_E_INVALIDARG for a null path or one that is not valid Unicode, NRX_E_FAIL
//   when the file cannot be read, is no regular file, is larger than 16 MiB or is not
//   well-formed XML with a root element, NRX_E_OUTOFMEMORY when memory runs out. A failed Load
//   leaves the document empty.
// - GetChildren: a new list of the top-level nodes in document order (empty while nothing
//   is loaded); NRX_E_INVALIDARG for a null out.
// Lists and nodes taken from the document stay valid after it is released or reloaded.
// Safe for concurrent use.
class XmlDocument final : public Object<INrxXmlDocument, IID_INrxXmlDocument> {
 public:
  void Reserved1() override {}
  void Reserved2() override {}
  HRESULT GetChildren(INrxXmlNodeList** out) override;
  void Reserved3() override {}
  void Reserved4() override {}
  HRESULT Load(const wchar_t* path, int flag) override;

 private:
  std::mutex mutex_;  // guards tree_
  XmlTree tree_;      // null while nothing is loaded
};

}  // namespace standin

#endif  // PLATFORM_MODBASE_XML_DOCUMENT_H_
