// The archive-type filter: which files count as archives, by the rules of the engine
// profile's "archive" element.
#ifndef SCAN_PROFILE_FILE_TYPE_JUDGE_H_
#define SCAN_PROFILE_FILE_TYPE_JUDGE_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class INrxXmlNode;

// Decides the file class of a file (1 archive, 0 none) from its file-type id and its
// extension. The scan manager owns one for its whole life and shares it with the local
// engine. Init and Uninit are serialised; JudgeFileClass takes no lock and is safe from
// any number of threads between Init and Uninit, when the rules do not change.
class CFileTypeJudge {
 public:
  // The rules of one file class. A file whose type is listed belongs to the class unless
  // its extension is excluded; any other file belongs to it when its extension is
  // included. Extensions are compared exactly as the profile writes them.
  struct TypeEntry {
    std::set<uint32_t> typeIds;  // a listed -1 is the same key as the id -1
    std::set<std::wstring> extInclude;
    std::set<std::wstring> extExclude;
  };

  static constexpr int32_t kArchiveClass = 1;

  CFileTypeJudge() = default;
  CFileTypeJudge(const CFileTypeJudge&) = delete;
  CFileTypeJudge& operator=(const CFileTypeJudge&) = delete;

  // Loads the rules from the engine profile (CJzSettingCfg) once: true when every class
  // has its element; false, with no rules held, otherwise. REQUIRES: the profile is not
  // reloaded or reset concurrently.
  bool Init();
  // Drops the rules; a later Init reads the profile again.
  void Uninit();
  // The class of a file: the first class, in ascending order, whose rules match; 0 for
  // none, for a null path and whenever no rules are held. `path` is "Mem" for a buffer.
  int32_t JudgeFileClass(int32_t type, const wchar_t* path) const;

 private:
  void LoadArchive();
  // The rules of an "archive" element; null for a null element.
  static std::unique_ptr<TypeEntry> ParseEntry(INrxXmlNode* archive);

  // Set last by Init (after the rules), so a reader that sees it set sees the rules.
  std::atomic<bool> initialised_{false};
  std::mutex mutex_;
  // File class -> its rules; a class whose element is missing holds null.
  std::map<int32_t, std::unique_ptr<TypeEntry>> entries_;
};

#endif  // SCAN_PROFILE_FILE_TYPE_JUDGE_H_
