// The --types mode of jzscan: the file-type id of every file, with no scan.
#ifndef EXAMPLES_JZSCAN_TYPE_LISTING_H_
#define EXAMPLES_JZSCAN_TYPE_LISTING_H_

#include <string>
#include <vector>

namespace jzscan {

// Prints "PATH: ID" on jzscan's own output for every file that WalkPaths finds under `paths`, ID
// being GetFileTypeA's answer (-1: no type), and what cannot be read, a file that cannot be
// opened included, on stderr. Answers the exit status: 0, or 2 when something could not be
// read or the recognition object is missing.
int ListFileTypes(const std::vector<std::string>& paths);

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_TYPE_LISTING_H_
