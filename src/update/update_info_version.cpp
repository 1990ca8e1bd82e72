/*
 * Looks up one version text in a JSON file by streaming it through a parser and checking the type
 * at each level before going deeper.
 */
#include "update/update_info_version.h"

#include <rapidjson/document.h>
#include <rapidjson/filereadstream.h>

#include <cstdio>
#include <memory>

bool ReadUpdateInfoVersion(const std::string& path, const char* member, std::string& out) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  // The file passes through this buffer in pieces, so 4096 limits one read, not the file's size.
  char buffer[4096];
  rapidjson::FileReadStream stream(file.get(), buffer, sizeof buffer);
  rapidjson::Document document(nullptr, 1024);
  document.ParseStream<rapidjson::kParseIterativeFlag>(stream);
  if (document.HasParseError() || !document.IsObject()) return false;
  const auto found = document.FindMember(member);
  if (found == document.MemberEnd() || !found->value.IsObject()) return false;
  const auto version = found->value.FindMember("version");
  if (version == found->value.MemberEnd() || !version->value.IsString()) return false;
  out.assign(version->value.GetString(), version->value.GetStringLength());
  return true;
}
