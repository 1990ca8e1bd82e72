// The journal in which an engine keeps what it was told, for tests to read back.
#ifndef PLATFORM_ENGINES_JOURNAL_H_
#define PLATFORM_ENGINES_JOURNAL_H_

#include <string>

namespace engines {

// Appends `line` and a newline to the file at `path` (made when missing) in one write, so
// lines of several threads and engines never mix. Nothing happens for an empty path, and a
// failing write is not reported: the journal only serves tests.
void AppendJournalLine(const std::string& path, const std::string& line);

// Wide text as UTF-8 for a journal line; "(null)" for null, '?' for each value that is no
// Unicode scalar value.
std::string JournalText(const wchar_t* text);

}  // namespace engines

#endif  // PLATFORM_ENGINES_JOURNAL_H_
