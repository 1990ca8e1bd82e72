/*
 * Unpacks the cabinets found in one file through libmspack and reduces the outcome to a single yes
 * or no. ExtractCabToDir owns the decompressor; ExtractMembers walks the chain of cabinets and
 * takes each member through naming, folder creation, writing, and finally date and mode. The umask
 * is read once per call and handed down to the folder and mode steps. The class only forwards to
 * the free function.
 */
#include "update/cab_extract.h"

#include <mspack.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <utime.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <string>

#include "update/cab_mspack_system.h"
#include "update/cab_output_name.h"

namespace {

// The member's date and time as its file's access and modification time, and its
// attributes as the mode; failures are ignored.
void SetDateAndPerm(const mscabd_file* file, const char* path, mode_t umask_bits) {
  std::tm local{};
  local.tm_sec = file->time_s;
  local.tm_min = file->time_m;
  local.tm_hour = file->time_h;
  local.tm_mday = file->date_d;
  // The cabinet counts months from 1 and gives full years, while tm counts months from 0 and years
  // from 1900: March 2021 becomes tm_mon 2 and tm_year 121.
  local.tm_mon = file->date_m - 1;
  local.tm_year = file->date_y - 1900;
  // -1 lets mktime decide whether daylight saving applied on that date.
  local.tm_isdst = -1;
  const time_t when = std::mktime(&local);
  const utimbuf seconds{when, when};
  utime(path, &seconds);
  const timeval micro[2] = {{when, 0}, {when, 0}};
  utimes(path, micro);

  mode_t mode = (file->attribs & MSCAB_ATTRIB_EXEC) != 0 ? 0555 : 0444;
  if ((file->attribs & MSCAB_ATTRIB_RDONLY) == 0) mode |= 0222;
  // chmod does not apply the umask itself, so it is masked here. With umask 022 a plain writable
  // member gets 0444 | 0222 = 0666, then 0644; an executable one gets 0777, then 0755.
  chmod(path, mode & ~umask_bits);
}

// Extracts every member of every cabinet of `cab_path`; answers the number of failures.
int ExtractMembers(mscab_decompressor* decompressor, const char* cab_path, const char* dir) {
  const mode_t umask_bits = ReadProcessUmask();
  mscabd_cabinet* chain = decompressor->search(decompressor, cab_path);
  // Null stands for a file without a cabinet as well as for a failed search; either counts as one
  // failure, so the caller answers false.
  if (chain == nullptr) {
    decompressor->last_error(decompressor);
    return 1;
  }
  int failures = 0;
  for (mscabd_cabinet* cabinet = chain; cabinet != nullptr; cabinet = cabinet->next) {
    const bool unix_separators = UnixPathSeparators(cabinet->files);
    for (mscabd_file* file = cabinet->files; file != nullptr; file = file->next) {
      const std::optional<std::string> output =
          CreateOutputName(file->filename, dir, false, unix_separators,
                           (file->attribs & MSCAB_ATTRIB_UTF_NAME) != 0);
      // The order matters: extract opens the output file, so its folders must exist first. A
      // failed step skips the rest for this member, including its date and mode.
      if (!output || !EnsureFilePath(output->c_str(), umask_bits) ||
          decompressor->extract(decompressor, file, output->c_str()) != MSPACK_ERR_OK) {
        ++failures;
        continue;
      }
      SetDateAndPerm(file, output->c_str(), umask_bits);
    }
  }
  // Closing the head releases the whole chain from search, so it is done once, after the last use
  // of any member.
  decompressor->close(decompressor, chain);
  return failures;
}

}  // namespace

bool CCabExtract::Extract(const char* cab_path, const char* output_dir) {
  return ExtractCabToDir(cab_path, output_dir);
}

bool ExtractCabToDir(const char* cab_path, const char* output_dir) {
  // An empty folder would put every member under the file system's root.
  if (cab_path == nullptr || output_dir == nullptr || *output_dir == '\0') return false;
  mscab_decompressor* decompressor = mspack_create_cab_decompressor(StdioMspackSystem());
  if (decompressor == nullptr) return false;
  decompressor->set_param(decompressor, MSCABD_PARAM_FIXMSZIP, 1);
  const int failures = ExtractMembers(decompressor, cab_path, output_dir);
  mspack_destroy_cab_decompressor(decompressor);
  return failures == 0;
}

bool EnsureFilePath(const char* path, mode_t umask_bits) {
  const std::string text(path);
  // The search starts at 1 so that a leading '/' is not taken for an empty folder name.
  // "/a/b/c.txt" checks "/a", then "/a/b"; the last element is never created.
  for (size_t slash = text.find('/', 1); slash != std::string::npos;
       slash = text.find('/', slash + 1)) {
    const std::string prefix = text.substr(0, slash);
    struct stat info;
    if (stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    // A prefix that exists but is not a directory also ends here, because mkdir refuses an
    // existing name.
    if (mkdir(prefix.c_str(), 0777 & ~umask_bits) != 0) return false;
  }
  return true;
}

mode_t ReadProcessUmask() {
  // umask() cannot be read without being set, and setting it would race with other
  // threads of the host that create files.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      try {
        // stoul skips the blank after the colon and reads octal, so "0022" gives 022. Text without
        // a number throws and leads to the default below.
        return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
      } catch (...) {
        break;
      }
    }
  }
  return 022;
}
