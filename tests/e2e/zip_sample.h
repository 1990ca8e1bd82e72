// ZIP archives for the tests, written and read back with libzip (Debian libzip-dev).
#ifndef TESTS_E2E_ZIP_SAMPLE_H_
#define TESTS_E2E_ZIP_SAMPLE_H_

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "jzscan_run.h"

namespace e2e {

// The bytes of a ZIP archive holding `members` (name, contents), written through
// <scratch>archive.zip; empty when it cannot be written.
inline std::string ZipOf(const std::string& scratch,
                         const std::vector<std::pair<std::string, std::string>>& members) {
  const std::string path = scratch + "archive.zip";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return "";
  for (const auto& [name, data] : members) {
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      zip_discard(archive);
      return "";
    }
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return "";
  }
  return ReadWholeFile(path);
}

// The members (name, contents) of the ZIP archive at `path`, in the archive's order; empty
// when it cannot be read.
inline std::vector<std::pair<std::string, std::string>> MembersOf(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> members;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return members;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    zip_stat_t stat;
    zip_file_t* file = zip_stat_index(archive, index, 0, &stat) == 0
                           ? zip_fopen_index(archive, index, 0)
                           : nullptr;
    if (file == nullptr) {
      members.clear();
      break;
    }
    std::string data(stat.size, '\0');
    const zip_int64_t read = zip_fread(file, data.data(), data.size());
    zip_fclose(file);
    if (read != static_cast<zip_int64_t>(data.size())) {
      members.clear();
      break;
    }
    members.emplace_back(stat.name, data);
  }
  zip_discard(archive);
  return members;
}

}  // namespace e2e

#endif  // TESTS_E2E_ZIP_SAMPLE_H_
