// The SDK root directory and path joining.
#ifndef BASE_LOADER_SDK_PATHS_H_
#define BASE_LOADER_SDK_PATHS_H_

#include <string>

namespace Base {

// The SDK root: this library's own directory followed by '/', fixed by the first
// bring-up attempt that could name it; empty before. Nothing guesses a root before that,
// so no library is ever opened from a directory other than the library's own.
std::string GetSdkRootPath();
// Fixes the SDK root the first time it is called with a non-empty value; later calls
// change nothing.
void SetSdkRootPath(const std::string& root);
// The directory holding the base libraries: the SDK root.
std::string GetLibraryDir();
// The file names of the two base libraries in that directory.
inline constexpr char kHullBaseLibraryFile[] = "libhullbase.so";
inline constexpr char kNrxBaseLibraryFile[] = "libnrxbase.so";

// Joins a component to a path: an empty component leaves the path unchanged; otherwise
// one '/' goes between them unless the path is empty or already ends with '/'.
std::string PathJoin(const std::string& path, const std::string& component);

bool IsAbsolutePath(const char* path);

}  // namespace Base

#endif  // BASE_LOADER_SDK_PATHS_H_
