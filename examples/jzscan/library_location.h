// Where the libjzsdk.so that jzscan runs with was loaded from.
#ifndef EXAMPLES_JZSCAN_LIBRARY_LOCATION_H_
#define EXAMPLES_JZSCAN_LIBRARY_LOCATION_H_

#include <string>

namespace jzscan {

// The loaded library's file as the dynamic linker names it, lexically normalised; empty
// when it cannot be told.
std::string LibraryFile();

// The version in the name of the file that `file` (as LibraryFile() answers it) resolves
// to, "1.0.0" for libjzsdk.so.1.0.0: the library exports no version of its own, and its
// file carries the full one behind the SONAME links. Empty when the name holds none.
std::string LibraryFileVersion(const std::string& file);

// The log folder of the library's SDK root: the library takes its own directory for the
// root, so the folder is log/ beside the library file. Ends with '/'; empty when unknown.
std::string LibraryLogFolder();

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_LIBRARY_LOCATION_H_
