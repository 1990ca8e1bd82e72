// The host's SDK callback through libjzsdk.so: event 2 announces every item about to be
// queued with its file-type id, and an answer of 1 drops the item with status 6 before any
// engine sees it; event 1 follows every setting of the control state.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "pipeline_root.h"
#include "scan_answers.h"
#include "scan_entries.h"

namespace {

// What the callback saw, and what it answers to event 2. The callback has no user value, so
// this lives for the whole process.
struct SeenEvent {
  unsigned event;
  uint64_t a;
  uint64_t b;
};
struct EventLog {
  std::mutex mutex;
  std::vector<SeenEvent> events;
  int answer = 0;
};
EventLog& Log() {
  static EventLog log;
  return log;
}
int OnSdkEvent(unsigned event, uint64_t a, uint64_t b) {
  std::lock_guard<std::mutex> lock(Log().mutex);
  Log().events.push_back({event, a, b});
  return event == JZ_EVENT_ITEM_QUEUED ? Log().answer : 0;
}

class PipelineSdkEventTest : public e2e::PipelineTest {
 protected:
  void Listen(int answer) {
    std::lock_guard<std::mutex> lock(Log().mutex);
    Log().events.clear();
    Log().answer = answer;
    lib.SetSDKCallBack(OnSdkEvent);
  }
  std::vector<SeenEvent> Events() {
    std::lock_guard<std::mutex> lock(Log().mutex);
    return Log().events;
  }
};

TEST_F(PipelineSdkEventTest, Event2AnnouncesEachItemWithItsFileTypeAndOnly1DropsIt) {
  Start();
  const std::string path = root.WriteSample("eicar.txt", e2e::kEicar);
  // The ids the host's own recognition object gives the same content.
  ASSERT_EQ(lib.GetInstance(&e2e::kRecognitionId), 0);
  const int file_type = lib.GetFileTypeA(path.c_str());
  const int buffer_type = lib.GetFileTypeMem(e2e::kEicar.data(), e2e::kEicar.size());
  lib.Release(&e2e::kRecognitionId);
  for (const int answer : {0, 1, 2}) {
    for (const char* name :
         {"SyncScanFileA", "SyncScanMem", "ASyncScanFileA", "ASyncScanStream buffer"}) {
      const e2e::Entry& request = e2e::EntryNamed(name);
      SCOPED_TRACE(std::string(name) + " answered " + std::to_string(answer));
      Listen(answer);
      root.ClearJournal();
      const e2e::Answer got = request.scan(lib, path, e2e::kEicar);
      lib.SetSDKCallBack(nullptr);
      const std::vector<SeenEvent> events = Events();
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].event, static_cast<unsigned>(JZ_EVENT_ITEM_QUEUED));
      EXPECT_EQ(static_cast<int64_t>(events[0].a), request.by_path ? file_type : buffer_type);
      if (answer == 1) {
        EXPECT_EQ(got.status, JZ_STATUS_USER_DROPPED);
        EXPECT_FALSE(got.detected);
        EXPECT_TRUE(root.JournalLinesStartingWith("cloud scan").empty());
        EXPECT_TRUE(root.JournalLinesStartingWith("local scan").empty());
      } else {
        EXPECT_EQ(got.status, JZ_STATUS_SUCCESS);
        EXPECT_TRUE(got.detected);
      }
    }
  }
}

TEST_F(PipelineSdkEventTest, Event1FollowsEveryControlStateSetting) {
  Start();
  Listen(0);
  lib.SetControlState(JZ_CONTROL_STOPPED);
  lib.SetControlState(JZ_CONTROL_STOPPED);
  lib.SetControlState(JZ_CONTROL_SCANNING);
  const std::vector<SeenEvent> events = Events();
  ASSERT_EQ(events.size(), 3u);
  const uint64_t states[] = {JZ_CONTROL_STOPPED, JZ_CONTROL_STOPPED, JZ_CONTROL_SCANNING};
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].event, static_cast<unsigned>(JZ_EVENT_CONTROL_STATE_SET)) << i;
    EXPECT_EQ(events[i].a, states[i]) << i;
  }
}

}  // namespace
