// Wide-text stream over its own buffer, the base of every log statement.
#ifndef BASE_LOGGING_SMART_STREAM_H_
#define BASE_LOGGING_SMART_STREAM_H_

#include <ostream>
#include <sstream>
#include <string>

namespace Base {

class CSmartStream : public std::basic_ostream<wchar_t> {
 public:
  CSmartStream() : std::basic_ostream<wchar_t>(nullptr) { rdbuf(&buffer_); }
  CSmartStream(const CSmartStream&) = delete;
  CSmartStream& operator=(const CSmartStream&) = delete;

  // Copies the text written so far and answers the copy.
  const std::wstring& GetString() {
    text_ = buffer_.str();
    return text_;
  }
  // The copy's characters, valid until the next GetString or GetText.
  const wchar_t* GetText() { return GetString().c_str(); }
  // True while nothing was written (no copy of the text is made).
  bool IsEmpty() { return buffer_.pubseekoff(0, std::ios_base::cur, std::ios_base::out) <= 0; }

 private:
  std::wstring text_;
  std::basic_stringbuf<wchar_t> buffer_{std::ios_base::in | std::ios_base::out};
};

}  // namespace Base

#endif  // BASE_LOGGING_SMART_STREAM_H_
