// Opening an XML file of the installation through the base library's reader.
#ifndef SCAN_PROFILE_LOAD_XML_ROOT_H_
#define SCAN_PROFILE_LOAD_XML_ROOT_H_

#include "base/object/nrx_smart_ptr.h"
#include "nrx_xml.h"

// The root element of the file at `path` when its tag name is exactly `root_name`;
// null for a null or empty argument, for a file that cannot be opened or is no regular
// file, for one larger than 16 MiB (logged at LOG_ERROR with its path and the limit),
// without the base library's XML reader, when the file does not load, or when the
// document's first element has another name.
_nrx_smart_ptr_t<INrxXmlNode> LoadXmlRoot(const wchar_t* path, const wchar_t* root_name);

// The same plain load, under the name the readers of the installation's files use.
inline _nrx_smart_ptr_t<INrxXmlNode> LoadXmlDocumentRoot(const wchar_t* path,
                                                         const wchar_t* root_name) {
  return LoadXmlRoot(path, root_name);
}

#endif  // SCAN_PROFILE_LOAD_XML_ROOT_H_
