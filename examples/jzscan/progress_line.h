// The running count of answered items, for a user watching a terminal.
#ifndef EXAMPLES_JZSCAN_PROGRESS_LINE_H_
#define EXAMPLES_JZSCAN_PROGRESS_LINE_H_

namespace jzscan {

// One line on stderr, redrawn in place, shown only while stderr is a terminal. Callers
// clear it before they print anything else and serialise their calls.
class ProgressLine {
 public:
  ProgressLine();

  void Show(unsigned long scanned);
  void Clear();

 private:
  const bool enabled_;
  bool shown_ = false;
};

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_PROGRESS_LINE_H_
