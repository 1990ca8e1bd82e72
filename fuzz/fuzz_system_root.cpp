/*
 * Empties and refills a folder inside the process's SDK root, where FreshSystemRoot has to run
 * before WriteSystemFile for each input, since the writer neither clears earlier files nor sets
 * system_root.
 */
#include "fuzz_system_root.h"

#include <filesystem>
#include <fstream>

#include "base/system/os_calls.h"
#include "fuzz_sdk_root.h"

namespace fuzzing {

namespace {

std::string SystemFolder() { return FuzzSdkRoot::Get().path() + "system/"; }

}  // namespace

std::string FreshSystemRoot() {
  const std::string folder = SystemFolder();
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  std::filesystem::create_directories(folder, error);
  if (error) SetUpFailed("cannot make " + folder);
  // The stored root drops the trailing slash, so ".../system/" becomes ".../system", while the
  // caller gets the path with it.
  Base::OsCalls().system_root = folder.substr(0, folder.size() - 1);
  return folder;
}

void WriteSystemFile(const std::string& relative_path, const uint8_t* data, size_t size) {
  const std::filesystem::path path = SystemFolder() + relative_path;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!file) SetUpFailed("cannot write " + path.string());
}

}  // namespace fuzzing
