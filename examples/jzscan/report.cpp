/*
 * Receives finished records and problems from several threads, prints them and keeps the counts
 * that decide the exit status. Answer handles a detection first if there is a handler, then prints
 * the record and frees it; Problem covers items that have no record. One mutex guards the
 * counters, the progress line and the printing, while handling and formatting run outside it so
 * that slow work does not hold up other answers.
 */
#include "report.h"

#include <cstdio>

#include "failure_cause.h"
#include "handle_format.h"
#include "own_output.h"
#include "path_display.h"
#include "record_format.h"

namespace jzscan {

void Report::Answer(const std::string& path, ScanResultRecord* record) noexcept {
  if (record == nullptr) {
    Problem(path, "no result from the library");
    return;
  }
  try {
    // Handling must come before printing, because it refreshes the statuses that PrintAnswer shows
    // and counts.
    if (handler_ != nullptr && OutcomeOf(*record) == Outcome::kFound) handler_->Handle(record);
    PrintAnswer(path, *record);
  } catch (...) {  // out of memory while formatting: the item still counts, as an error
    std::lock_guard<std::mutex> lock(mutex_);
    ++errors_;
  }
  // Reached after success and after a caught exception alike, so the record is freed once either
  // way.
  record->Free(record);
}

void Report::PrintAnswer(const std::string& path, ScanResultRecord& record) {
  std::string line;
  if (processes_) {
    line = json_ ? ProcessJsonLine(path, record) : ProcessTextLine(path, record);
  } else if (json_) {
    line = JsonLine(path, record, handling_ ? HandleJsonMembers(record) : "");
  } else {
    // A bare failure on a file is mostly one the library could not open: say why.
    const bool failed =
        OutcomeOf(record) == Outcome::kError && record.errorCode == JZ_STATUS_FAILED;
    line = TextLine(path, record, failed ? FailureCause(path) : "") +
           (handling_ ? HandleTextLines(path, record) : "");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.Clear();
  std::fputs(line.c_str(), Output());
  std::fflush(Output());  // so the line is out before the progress line is drawn again
  ++scanned_;
  switch (OutcomeOf(record)) {
    case Outcome::kClean:
      break;
    case Outcome::kFound:
      ++found_;
      if (handling_ && !IsHandled(record)) ++unhandled_;
      break;
    case Outcome::kError:
      ++errors_;
      break;
  }
  progress_.Show(scanned_);
}

void Report::Problem(const std::string& path, const std::string& reason) noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.Clear();
  std::fprintf(stderr, "jzscan: %s: %s\n", DisplayPath(path).c_str(), reason.c_str());
  // Only errors_ grows, as nothing was scanned: three answers, one of them failed, plus one
  // problem give "scanned: 3, errors: 2".
  ++errors_;
  progress_.Show(scanned_);
}

int Report::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.Clear();
  if (!json_)
    std::fprintf(Output(), "%s scanned: %lu, found: %lu, errors: %lu\n",
                 processes_ ? "processes" : "files", scanned_, found_, errors_);
  // Flushed after the summary so that a lost write of any line, the summary included, turns the
  // exit status into an error.
  if (!FlushOutput()) return kExitError;
  if (errors_ != 0 || unhandled_ != 0) return kExitError;
  return found_ != 0 ? kExitFound : kExitClean;
}

}  // namespace jzscan
