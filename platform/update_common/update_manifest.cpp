/*
 * Reads what an update folder offers and compares it with the version recorded under the SDK root.
 * Callers read the manifest, check it with IsNewerVersion, install the packages and only then
 * write the new version, so a failed install is tried again on the next run. InfoFileName and
 * InfoMember keep the reader and the writer on the same file and key.
 */
#include "update_manifest.h"

#include <rapidjson/document.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace standin {

bool ReadManifest(const std::string& server, const std::string& kind, UpdateManifest& manifest) {
  const std::string folder = server + "/" + kind + "/";
  std::ifstream file(folder + "manifest");
  std::string line;
  // Clears what the caller passed in, so an absent file leaves the version empty and the answer
  // false.
  manifest = UpdateManifest();
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "version") {
      words >> manifest.version;
    } else if (word == "viruslib_dir") {
      words >> manifest.viruslib_dir;
    } else if (word == "package") {
      UpdatePackage package;
      // A line with fewer than four words is dropped without failing the read.
      if (words >> package.cab >> package.md5 >> package.location >> package.name) {
        package.cab = folder + package.cab;
        manifest.packages.push_back(package);
      }
    }
  }
  return !manifest.version.empty();
}

bool IsNewerVersion(const std::string& candidate, const std::string& current) {
  std::istringstream a(candidate);
  std::istringstream b(current);
  std::string x;
  std::string y;
  while (true) {
    const bool more_a = static_cast<bool>(std::getline(a, x, '.'));
    const bool more_b = static_cast<bool>(std::getline(b, y, '.'));
    // "1.10" beats "1.9" because 10 > 9, and "1.2.0" beats "1.2" because the current version runs
    // out first. Equal versions end here with false.
    if (!more_a) return false;
    if (!more_b) return true;
    const unsigned long nx = std::strtoul(x.c_str(), nullptr, 10);
    const unsigned long ny = std::strtoul(y.c_str(), nullptr, 10);
    if (nx != ny) return nx > ny;
  }
}

std::string InfoFileName(const std::string& kind) {
  return kind == "main" ? "basicupdateinfo.json" : "engineupdateinfo.json";
}

const char* InfoMember(const std::string& kind) {
  return kind == "main" ? "antivirussdk_client" : "torvan_pldar_virus";
}

std::string ReadInstalledVersion(const std::string& sdk_root, const std::string& kind) {
  std::ifstream file(sdk_root + "conf/" + InfoFileName(kind));
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  rapidjson::Document document;
  // The iterative parser keeps deeply nested input from using up the call stack.
  document.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
  if (document.HasParseError() || !document.IsObject()) return std::string();
  const auto member = document.FindMember(InfoMember(kind));
  if (member == document.MemberEnd() || !member->value.IsObject()) return std::string();
  const auto version = member->value.FindMember("version");
  if (version == member->value.MemberEnd() || !version->value.IsString()) return std::string();
  return version->value.GetString();
}

bool WriteInstalledVersion(const std::string& sdk_root, const std::string& kind,
                           const std::string& version) {
  // Truncating replaces the whole file, so other members it held are dropped.
  std::ofstream file(sdk_root + "conf/" + InfoFileName(kind), std::ios::trunc);
  file << "{\"" << InfoMember(kind) << "\": {\"version\": \"" << version << "\"}}\n";
  return static_cast<bool>(file);
}

}  // namespace standin
