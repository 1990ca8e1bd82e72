// What the stand-in updater and the stand-in update plug-in share: the manifest that
// tools/jzsdk-publish writes for a module, and the update-information files that hold the
// installed versions.
//
// A manifest is the file "manifest" of SERVER/<kind>/ (kind "main" or "viruslib"), lines of
// blank-separated words:
//   version VERSION
//   viruslib_dir DIR                       (optional, the virus-library directory)
//   package CAB MD5 LOCATION NAME          (one per file)
// CAB is a cab file beside the manifest holding the one member NAME, MD5 that member's MD5,
// LOCATION its install folder, "%productpath%/" followed by its folder in the product tree.
#ifndef PLATFORM_UPDATE_COMMON_UPDATE_MANIFEST_H_
#define PLATFORM_UPDATE_COMMON_UPDATE_MANIFEST_H_

#include <string>
#include <vector>

namespace standin {

struct UpdatePackage {
  std::string cab;  // path of the cab file
  std::string md5;
  std::string location;
  std::string name;
};

struct UpdateManifest {
  std::string version;
  std::string viruslib_dir;
  std::vector<UpdatePackage> packages;
};

// Reads SERVER/<kind>/manifest; false when it is absent or has no version line.
bool ReadManifest(const std::string& server, const std::string& kind, UpdateManifest& manifest);

// True when the dotted version `candidate` is above `current` (numbers compared one by
// one; an empty current is below every version).
bool IsNewerVersion(const std::string& candidate, const std::string& current);

// The update-information file and its member for a kind ("main" or "viruslib").
std::string InfoFileName(const std::string& kind);
const char* InfoMember(const std::string& kind);

// The version that conf/<info file> of the SDK root holds; empty when none.
std::string ReadInstalledVersion(const std::string& sdk_root, const std::string& kind);
// Writes it; false when the file cannot be written.
bool WriteInstalledVersion(const std::string& sdk_root, const std::string& kind,
                           const std::string& version);

}  // namespace standin

#endif  // PLATFORM_UPDATE_COMMON_UPDATE_MANIFEST_H_
