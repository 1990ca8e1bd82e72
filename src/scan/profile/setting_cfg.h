// The engine profile "JzEngConf.xml": the engines to load and the archive file types.
#ifndef SCAN_PROFILE_SETTING_CFG_H_
#define SCAN_PROFILE_SETTING_CFG_H_

#include "base/object/nrx_smart_ptr.h"
#include "nrx_xml.h"

// Process-wide (Base::single_instance<CJzSettingCfg>) holder of the profile's sections.
// The node references keep the parsed document alive. No lock of its own: it is loaded,
// read and reset only on the thread that brings the scan engine up or down.
class CJzSettingCfg {
 public:
  CJzSettingCfg() = default;
  CJzSettingCfg(const CJzSettingCfg&) = delete;
  CJzSettingCfg& operator=(const CJzSettingCfg&) = delete;

  // Reads the profile at `path`, replacing what is held: 0 when it is complete, -1 with the
  // reason logged and nothing held otherwise.
  int Load(const wchar_t* path);
  // The "scanners" element; null until a successful Load and after Reset.
  _nrx_smart_ptr_t<INrxXmlNode> GetScannersNode() const { return scanners_; }
  // The "filetype" element; null likewise.
  _nrx_smart_ptr_t<INrxXmlNode> GetFileTypeNode() const { return file_type_; }
  // Releases every section, and with them the document.
  void Reset();

 private:
  // The "dispatchrules" element has a "scan" child whose "dispatchrule" children the
  // reader can list (an empty list will do).
  static bool ParseDispatchRules(INrxXmlNode* dispatch_rules);

  _nrx_smart_ptr_t<INrxXmlNode> root_;
  _nrx_smart_ptr_t<INrxXmlNode> setting_;
  _nrx_smart_ptr_t<INrxXmlNode> scanners_;
  _nrx_smart_ptr_t<INrxXmlNode> dispatch_rules_;
  _nrx_smart_ptr_t<INrxXmlNode> file_type_;
};

#endif  // SCAN_PROFILE_SETTING_CFG_H_
