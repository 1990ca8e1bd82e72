// The files named on the command line and found below its directories.
#ifndef EXAMPLES_JZSCAN_TREE_WALK_H_
#define EXAMPLES_JZSCAN_TREE_WALK_H_

#include <functional>
#include <string>
#include <vector>

namespace jzscan {

using FileVisitor = std::function<void(const std::string& path)>;
using ProblemVisitor = std::function<void(const std::string& path, const std::string& reason)>;

// Hands every file to `on_file`. A path given by the user is taken as it resolves
// (through symbolic links): a regular file is handed on, a directory is walked. Inside
// a directory nothing is followed: regular files are handed on and directories walked,
// each directory's files first, then its subdirectories, both in name order; symbolic
// links, devices, pipes and sockets are skipped. What cannot be read goes to `on_problem`,
// and the walk goes on. Only one directory is open at a time, however deep the tree.
void WalkPaths(const std::vector<std::string>& paths, const FileVisitor& on_file,
               const ProblemVisitor& on_problem);

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_TREE_WALK_H_
