// The output of a run: one line or object per answered item, problems, the summary.
#ifndef EXAMPLES_JZSCAN_REPORT_H_
#define EXAMPLES_JZSCAN_REPORT_H_

#include <cstdio>
#include <mutex>
#include <string>

#include "jzsdk/jzsdk.h"
#include "progress_line.h"
#include "record_handler.h"

namespace jzscan {

// Exit statuses: nothing found, something found, an error (which wins over a finding:
// an incomplete run cannot vouch for what it did not scan). When handling, 1 says that
// everything found was handled and 2 that a detection was left unhandled or an error
// occurred.
enum ExitStatus { kExitClean = 0, kExitFound = 1, kExitError = 2 };

// Prints the library's answers to jzscan's own output (text lines or JSON objects) and jzscan's own
// problems to stderr, and counts both. Answer and Problem are safe from several threads,
// the library's included, and never throw.
class Report {
 public:
  // `processes`: the items are process ids and their answers are shown as processes.
  // `handling`: answers carry their handling statuses, shown after the answer. `handler`
  // (may be null) handles every detection before it is shown.
  explicit Report(bool json, bool processes = false, bool handling = false,
                  const RecordHandler* handler = nullptr)
      : json_(json), processes_(processes), handling_(handling), handler_(handler) {}

  // Prints the answer for `path` and frees `record`; a null record is a problem.
  void Answer(const std::string& path, ScanResultRecord* record) noexcept;
  // Something jzscan could not hand to the library.
  void Problem(const std::string& path, const std::string& reason) noexcept;
  // Clears the progress line, prints the summary (text output only) and answers the exit
  // status. Call it once every request has been answered.
  int Finish();

 private:
  void PrintAnswer(const std::string& path, ScanResultRecord& record);

  const bool json_;
  const bool processes_;
  const bool handling_;
  const RecordHandler* const handler_;
  std::mutex mutex_;
  ProgressLine progress_;
  unsigned long scanned_ = 0;
  unsigned long found_ = 0;
  unsigned long errors_ = 0;
  unsigned long unhandled_ = 0;  // detections whose handling did not succeed
};

}  // namespace jzscan

#endif  // EXAMPLES_JZSCAN_REPORT_H_
