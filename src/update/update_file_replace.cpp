#include "update/update_file_replace.h"

#include <boost/filesystem/operations.hpp>
#include <string>

#include "base/logging/logger.h"
#include "hullapi/hullapi_string.h"

namespace fs = boost::filesystem;

namespace {

void RealRename(const fs::path& from, const fs::path& to, boost::system::error_code& error) {
  fs::rename(from, to, error);
}

RenameFunction rename_function = &RealRename;

// Writes `what` followed by the error's value and message, as every failure line here is.
void LogFailure(const wchar_t* what, const boost::system::error_code& error) {
  CLogStream<LOG_ERROR>() << what << error.value() << L"],msg[" << Utf8ToW(error.message().c_str())
                          << L"]\n";
}

// A directory goes with all its contents, anything else alone; an absent path is no error.
void RemovePath(const fs::path& path, boost::system::error_code& error) {
  error.clear();
  if (fs::is_directory(fs::symlink_status(path, error))) {
    fs::remove_all(path, error);
  } else {
    fs::remove(path, error);
  }
}

}  // namespace

void SetReplaceRenameForTest(RenameFunction rename) {
  rename_function = rename != nullptr ? rename : &RealRename;
}

bool ReplaceFileInDir(const char* source, const char* target_directory) {
  if (source == nullptr || target_directory == nullptr) return false;
  const fs::path source_path(source);
  const std::string target = std::string(target_directory) + source_path.filename().string();
  const fs::path staging(target + ".replace");
  const fs::path backup(target + ".bak");
  const fs::path aside(target + ".tmp");

  // Anything but a regular file at the target would be moved aside and, on success,
  // removed with all its contents: only files are replaced.
  boost::system::error_code error;
  const fs::file_status existing = fs::status(target, error);
  if (fs::exists(existing) && !fs::is_regular_file(existing)) {
    CLogStream<LOG_ERROR>() << L"target[" << Utf8PathToWide(target.c_str())
                            << L"] is not a regular file\n";
    return false;
  }

  fs::copy_file(source_path, staging, fs::copy_options::overwrite_existing, error);
  if (error) {
    LogFailure(L"copy failed errorcode[", error);
    return false;
  }
  boost::system::error_code ignored;
  fs::copy_file(target, backup, fs::copy_options::overwrite_existing, ignored);

  bool replaced = false;
  rename_function(staging, target, error);
  if (!error) {
    replaced = true;
  } else {
    LogFailure(L"rename failed errorcode[", error);
    rename_function(target, aside, ignored);
    const bool moved_aside = !ignored;
    rename_function(staging, target, error);
    if (!error) {
      replaced = true;
      RemovePath(aside, error);
      if (error) LogFailure(L"remove .temp failed errorcode[", error);
    } else if (moved_aside) {
      // The old file goes back under its own name rather than staying aside.
      rename_function(aside, target, ignored);
    }
  }
  RemovePath(staging, ignored);
  if (replaced) {
    RemovePath(backup, error);
    if (error) LogFailure(L"remove .bak faile failed errorcode[", error);
  }
  return replaced;
}
