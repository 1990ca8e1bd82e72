// Fuzz target: the engine profile "JzEngConf.xml", read as the scan manager reads it when
// it starts: the profile's sections, the engines its "scanner" entries name (each engine
// reading its "private" settings and the definitions file they name) and the archive rules
// of its "filetype" section, which then judge a few files.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/config/conf_helper.h"
#include "base/object/single_instance.h"
#include "fuzz_scan_engine.h"
#include "fuzz_sdk_root.h"
#include "scan/manager/jz_scan_mgr.h"
#include "scan/profile/file_type_judge.h"

namespace {

// The stand-in engines append to the file a "journal" attribute names, wherever it is: an
// input that names one could write into any file of the machine, so such inputs are left
// out. The journal is a test aid of the stand-ins, not part of the profile.
bool NamesAJournal(const uint8_t* data, size_t size) {
  static constexpr char kJournal[] = "journal";
  return memmem(data, size, kJournal, sizeof(kJournal) - 1) != nullptr;
}

CJzScanMgr* StartedManager() {
  static CJzScanMgr* manager = [] {
    CJzConfHelper* settings = Base::single_instance<CJzConfHelper>::instance();
    if (settings == nullptr) fuzzing::SetUpFailed("no settings facade");
    settings->Load(fuzzing::WriteFuzzConfig().c_str());
    CJzScanMgr* made = Base::single_instance<CJzScanMgr>::instance();
    if (made == nullptr) fuzzing::SetUpFailed("no scan manager");
    return made;
  }();
  return manager;
}

void JudgeSomeFiles(const CFileTypeJudge& judge) {
  for (int32_t type : {-1, 0, 3, 4, 8, 100})
    for (const wchar_t* path : {L"Mem", L"/a/b.zip", L"b.jar", L"c.docx", L"noext", L"d."})
      judge.JudgeFileClass(type, path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (NamesAJournal(data, size)) return -1;
  fuzzing::FuzzSdkRoot::Get().Write("conf/JzEngConf.xml", data, size);
  CJzScanMgr* manager = StartedManager();
  if (manager->Init()) {
    const std::shared_ptr<CFileTypeJudge> judge = *manager->GetFileTypeJudgePtr();
    if (judge) JudgeSomeFiles(*judge);
  }
  manager->Uninit();
  return 0;
}
