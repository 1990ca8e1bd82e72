/*
 * Resolves each given path and passes files to one visitor and failures to the other. Directories
 * are walked with an explicit stack instead of recursion, so depth costs heap memory but neither
 * call stack nor open descriptors.
 */
#include "tree_walk.h"

#include <algorithm>
#include <filesystem>

namespace jzscan {
namespace {

namespace fs = std::filesystem;

// Lists one directory completely (closing it), then visits its entries.
void WalkDirectory(const fs::path& root, const FileVisitor& on_file,
                   const ProblemVisitor& on_problem) {
  std::vector<fs::path> pending{root};
  while (!pending.empty()) {
    const fs::path directory = std::move(pending.back());
    pending.pop_back();
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    // A failed increment ends the loop; the entries gathered up to then are still sorted and
    // visited after the problem is reported.
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
      entries.push_back(*it);
    if (error) on_problem(directory.string(), error.message());
    std::sort(entries.begin(), entries.end());

    std::vector<fs::path> subdirectories;
    for (const fs::directory_entry& entry : entries) {
      // Looks at the entry itself, not at a link's target, so a link back to a parent directory
      // cannot make the walk endless.
      const fs::file_status status = entry.symlink_status(error);
      if (error) {
        on_problem(entry.path().string(), error.message());
      } else if (fs::is_regular_file(status)) {
        on_file(entry.path().string());
      } else if (fs::is_directory(status)) {
        subdirectories.push_back(entry.path());
      }
    }
    // Pushed in reverse because the stack pops from the back: for a and b, b goes in first, then
    // a, so a and everything below it is walked before b.
    pending.insert(pending.end(), subdirectories.rbegin(), subdirectories.rend());
  }
}

}  // namespace

void WalkPaths(const std::vector<std::string>& paths, const FileVisitor& on_file,
               const ProblemVisitor& on_problem) {
  for (const std::string& path : paths) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) {
      on_problem(path, error.message());
    } else if (fs::is_regular_file(status)) {
      on_file(path);
    } else if (fs::is_directory(status)) {
      WalkDirectory(path, on_file, on_problem);
    } else {
      on_problem(path, "not a regular file or directory");
    }
  }
}

}  // namespace jzscan
