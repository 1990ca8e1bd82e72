// Installing one updated file into a directory of the product tree by copy and rename.
#ifndef UPDATE_UPDATE_FILE_REPLACE_H_
#define UPDATE_UPDATE_FILE_REPLACE_H_

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

// Installs `source` as target directory + the source's last path element (joined with no
// separator added, so the directory is expected to end with '/'). The content is copied to
// target + ".replace" and renamed over the target in one step; when that rename fails the
// old file is moved to target + ".tmp" and the rename is tried once more, and when the
// retry fails too the old file is moved back. A copy of the old file, target + ".bak", is
// kept until the replacement has succeeded. A target that exists and is not a regular file
// is refused untouched. Both arguments are UTF-8 paths; true when the target now holds the
// source's content. Takes no lock: two replacements of one target at once are not
// supported.
bool ReplaceFileInDir(const char* source, const char* target_directory);

// The rename that ReplaceFileInDir uses; tests replace it to make renames fail.
using RenameFunction = void (*)(const boost::filesystem::path& from,
                                const boost::filesystem::path& to,
                                boost::system::error_code& error);
// Makes ReplaceFileInDir rename through `rename`; null restores the real rename.
void SetReplaceRenameForTest(RenameFunction rename);

#endif  // UPDATE_UPDATE_FILE_REPLACE_H_
