/*
 * Loads the engine profile and keeps references to its root and four required sections. Load
 * clears the old state, opens the file, looks up each section through a table of names and member
 * slots, and finally checks the dispatch rules. A failure at any step is logged and leaves every
 * reference null, so the getters never expose a partly loaded profile.
 */
#include "scan/profile/setting_cfg.h"

#include "base/bags/xml_accessors.h"
#include "base/logging/logger.h"
#include "scan/profile/load_xml_root.h"

namespace {

// A required section of the profile, the slot it fills and the message for its absence.
struct Section {
  const wchar_t* name;
  _nrx_smart_ptr_t<INrxXmlNode>* node;
  // Begins with the bracket that closes the path opened in the log line.
  const wchar_t* missing;
};

}  // namespace

int CJzSettingCfg::Load(const wchar_t* path) {
  Reset();
  root_ = LoadXmlRoot(path, L"profile");
  if (!root_) {
    CLogStream<LOG_ERROR>() << L"配置文件[" << path << L"]加载失败\n";
    return -1;
  }
  const Section sections[] = {
      {L"setting", &setting_, L"] setting 节点没有找到，请检查配置文件版本和当前引擎版本是否匹配"},
      {L"scanners", &scanners_,
       L"] scanners 节点没有找到，请检查配置文件版本和当前引擎版本是否匹配"},
      {L"dispatchrules", &dispatch_rules_,
       L"] dispatchrules 节点没有找到，请检查配置文件版本和当前引擎版本是否匹配"},
      {L"filetype", &file_type_,
       L"] filetype 节点没有找到，请检查配置文件版本和当前引擎版本是否匹配"},
  };
  for (const Section& section : sections) {
    *section.node = SelectXmlNode(root_, section.name);
    if (!*section.node) {
      CLogStream<LOG_ERROR>() << L"配置文件[" << path << section.missing << L"\n";
      Reset();
      return -1;
    }
  }
  if (!ParseDispatchRules(dispatch_rules_)) {
    CLogStream<LOG_ERROR>() << L"配置文件[" << path << L"] dispatchrules解析失败\n";
    Reset();
    return -1;
  }
  return 0;
}

void CJzSettingCfg::Reset() {
  root_ = nullptr;
  setting_ = nullptr;
  scanners_ = nullptr;
  dispatch_rules_ = nullptr;
  file_type_ = nullptr;
}

bool CJzSettingCfg::ParseDispatchRules(INrxXmlNode* dispatch_rules) {
  _nrx_smart_ptr_t<INrxXmlNode> scan = SelectXmlNode(dispatch_rules, L"scan");
  // Only whether the list can be obtained counts; neither it nor the scan node is kept.
  return scan && SelectXmlNodes(scan, L"dispatchrule");
}
