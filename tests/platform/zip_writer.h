// Writing and reading back ZIP archives with libzip (Debian libzip-dev), for the engine
// tests.
#ifndef TESTS_PLATFORM_ZIP_WRITER_H_
#define TESTS_PLATFORM_ZIP_WRITER_H_

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace engine_test {

struct Member {
  std::string name;  // a name ending in '/' is a directory
  std::string data;
  zip_int32_t compression = ZIP_CM_DEFLATE;
  bool encrypted = false;
};

// Writes a ZIP archive of the members to `path`; false when libzip refuses any step.
inline bool WriteZip(const std::string& path, const std::vector<Member>& members) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return false;
  bool written = true;
  for (const Member& member : members) {
    if (member.name.back() == '/') {
      written = written && zip_dir_add(archive, member.name.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
      continue;
    }
    zip_source_t* source = zip_source_buffer(archive, member.data.data(), member.data.size(), 0);
    const zip_int64_t index =
        source == nullptr ? -1
                          : zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      written = false;
      continue;
    }
    const auto at = static_cast<zip_uint64_t>(index);
    written = written && zip_set_file_compression(archive, at, member.compression, 0) == 0;
    if (member.encrypted) {
      written = written && zip_file_set_encryption(archive, at, ZIP_EM_AES_256, "secret") == 0;
    }
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return false;
  }
  return written;
}

// The names and contents of the archive's members in archive order; empty when it cannot
// be opened.
inline std::vector<std::pair<std::string, std::string>> ReadZip(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> members;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return members;
  for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index) {
    zip_stat_t status;
    zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &status);
    std::string data(status.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (file != nullptr) {
      zip_fread(file, &data[0], data.size());
      zip_fclose(file);
    }
    members.emplace_back(status.name, data);
  }
  zip_discard(archive);
  return members;
}

}  // namespace engine_test

#endif  // TESTS_PLATFORM_ZIP_WRITER_H_
