// What the scan exports answer, copied out of the records (which are freed), and a set of
// asynchronous requests that counts how often each one is answered.
#ifndef TESTS_E2E_SCAN_ANSWERS_H_
#define TESTS_E2E_SCAN_ANSWERS_H_

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "jzsdk/jzsdk.h"
#include "test_latch.h"

namespace e2e {

// One member of a container as its sub-record named it.
struct MemberAnswer {
  std::string name;
  std::string virus;
  bool operator==(const MemberAnswer& other) const {
    return name == other.name && virus == other.virus;
  }
};
inline void PrintTo(const MemberAnswer& member, std::ostream* out) {
  *out << member.name << ": " << member.virus;
}

// The contents of one record; `present` is false for a null record.
struct Answer {
  bool present = false;
  long status = -1;
  bool detected = false;
  std::string path;
  std::string md5;
  std::string sha1;
  std::string virus;
  uint32_t scanner_id = 0;
  long handle_status = -1;
  std::vector<MemberAnswer> members;  // a missing sub-record as {"<null>", ""}
};

inline std::string Text(const char* text) { return text != nullptr ? text : ""; }

// Copies `record`, which stays as it is.
inline Answer CopyAnswer(ScanResultRecord* record) {
  Answer answer;
  if (record == nullptr) return answer;
  answer.present = true;
  answer.status = record->errorCode;
  answer.detected = record->detected != 0;
  answer.path = Text(record->filePath);
  answer.md5 = Text(record->fileMd5);
  answer.sha1 = Text(record->fileSha1);
  answer.virus = Text(record->virusName);
  answer.scanner_id = record->scannerId;
  answer.handle_status = record->handleStatus;
  SubResultRecord** members = ScanResultRecordSubResults(record);
  for (uint32_t i = 0; i < record->subCount; ++i) {
    answer.members.push_back(members[i] == nullptr ? MemberAnswer{"<null>", ""}
                                                   : MemberAnswer{Text(members[i]->fileName),
                                                                  Text(members[i]->virusName)});
  }
  return answer;
}

// Copies `record` and frees it.
inline Answer ReadAnswer(ScanResultRecord* record) {
  Answer answer = CopyAnswer(record);
  if (record != nullptr) record->Free(record);
  return answer;
}

// `count` asynchronous requests, each with its own ticket as the callback's user value.
// Every answer is counted on its ticket; the latch opens when each ticket has at least one.
class AsyncRequests {
 public:
  explicit AsyncRequests(int count) : first_answers_(count) {
    for (int i = 0; i < count; ++i) tickets_.push_back(std::make_unique<Ticket>(Ticket{this, i}));
  }

  // The user value of request `index`.
  void* User(int index) { return tickets_[static_cast<size_t>(index)].get(); }
  static void Deliver(ScanResultRecord* record, void* user) {
    auto* ticket = static_cast<Ticket*>(user);
    ticket->owner->Record(ticket->index, ReadAnswer(record));
  }
  // For a record the host keeps (ASyncHandle's): copied, not freed.
  static void DeliverKept(ScanResultRecord* record, void* user) {
    auto* ticket = static_cast<Ticket*>(user);
    ticket->owner->Record(ticket->index, CopyAnswer(record));
  }
  // Called on the answering thread with each answer's index, before it is counted.
  void OnAnswer(std::function<void(int index)> hook) { on_answer_ = std::move(hook); }

  // True once every request was answered; false when the generous limit passed first.
  bool WaitForAll() { return first_answers_.Wait(); }
  // The answers so far, in the order they came.
  std::vector<std::pair<int, Answer>> InArrivalOrder() {
    std::lock_guard<std::mutex> lock(mutex_);
    return arrivals_;
  }
  // How often request `index` was answered.
  int TimesAnswered(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    int times = 0;
    for (const auto& arrival : arrivals_) times += arrival.first == index ? 1 : 0;
    return times;
  }
  size_t size() const { return tickets_.size(); }

 private:
  struct Ticket {
    AsyncRequests* owner;
    int index;
  };

  void Record(int index, Answer answer) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      arrivals_.emplace_back(index, std::move(answer));
    }
    if (on_answer_) on_answer_(index);
    first_answers_.CountDown();
  }

  std::vector<std::unique_ptr<Ticket>> tickets_;
  std::function<void(int)> on_answer_;
  testing_support::Latch first_answers_;  // counts answers: a repeated one shows in TimesAnswered
  std::mutex mutex_;
  std::vector<std::pair<int, Answer>> arrivals_;
};

}  // namespace e2e

#endif  // TESTS_E2E_SCAN_ANSWERS_H_
