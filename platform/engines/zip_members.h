// The members of a ZIP archive, read with libzip from a content source.
#ifndef PLATFORM_ENGINES_ZIP_MEMBERS_H_
#define PLATFORM_ENGINES_ZIP_MEMBERS_H_

#include <zip.h>

#include <functional>
#include <string>

#include "content_matcher.h"
#include "content_source.h"

namespace engines {

// Called for each file member with its name and a reader of its bytes (which answers -1
// for a member libzip cannot open, such as an encrypted one); answers false to end the walk.
using MemberVisitor = std::function<bool(const std::wstring& name, const BlockReader& read)>;

enum class ZipWalk { kNotArchive, kComplete, kEnded };

// Visits the file members of the archive in `source` in archive order; directories are
// passed over and archives inside the archive are not opened. kNotArchive when the content
// does not start like a ZIP archive or libzip cannot open it; kEnded when the visitor ended
// the walk. Member names are text only: nothing is written under them.
ZipWalk WalkZipMembers(ContentSource& source, const MemberVisitor& visit);

// The name of member `index` of `archive` as the walk gives it: libzip's UTF-8 (names in
// the old code page converted), "member#<index>" for a name that is not.
std::wstring ZipMemberName(zip_t* archive, zip_uint64_t index);
// Whether member `index` is a directory entry (its name ends with '/').
bool IsZipDirectory(zip_t* archive, zip_uint64_t index);

}  // namespace engines

#endif  // PLATFORM_ENGINES_ZIP_MEMBERS_H_
