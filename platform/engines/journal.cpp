#include "journal.h"

#include <fcntl.h>
#include <unistd.h>

#include "code_set_convert.h"

namespace engines {

void AppendJournalLine(const std::string& path, const std::string& line) {
  if (path.empty()) return;
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  // O_APPEND makes the one write land whole at the end of the file; a failure is dropped.
  [[maybe_unused]] const ssize_t written = write(fd, text.data(), text.size());
  close(fd);
}

std::string JournalText(const wchar_t* text) {
  if (text == nullptr) return "(null)";
  std::string utf8;
  // Whole texts convert in one call; only a text holding a bad value goes by character.
  if (standin::WideToUtf8(text, &utf8)) return utf8;
  utf8.clear();
  for (; *text != L'\0'; ++text) {
    std::string piece;
    utf8 += standin::WideToUtf8(std::wstring(1, *text), &piece) ? piece : "?";
  }
  return utf8;
}

}  // namespace engines
