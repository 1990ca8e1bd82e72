// ZIP archives for the tests, written with libzip (Debian libzip-dev).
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

}  // namespace e2e

#endif  // TESTS_E2E_ZIP_SAMPLE_H_
