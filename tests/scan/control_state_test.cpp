// The control state: which settings are accepted, whom they reach in which order, the
// record the engines read, and what initialising and uninitialising forget.
#include "scan/manager/control_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/object/single_instance.h"
#include "log_capture.h"

namespace {

using testing_support::LogCapture;

// Sets states on the shared CControlState and watches three outlets: an observer journal, the
// events given to the host callback, and the record behind GetSharedStatePtr. A journal entry
// joins an observer's letter and the state it was told, so "a2" means that observer a heard 2,
// stopped; 1 is scanning. The fixture runs Init before a case and Uninit after it, and both drop
// registrations, so pointers to one case's local observers do not carry over into the next. Later
// cases cover resets, a setting made from inside the callback, and settings from several threads.
const auto* log_environment = ::testing::AddGlobalTestEnvironment(new LogCapture);

using Event = std::tuple<unsigned, uint64_t, uint64_t>;

// The lock covers only the appending in OnEvent. Tests read and clear the list directly, once no
// other thread is setting states.
class RecordingCallback : public ISDKMainCallback {
 public:
  int OnEvent(unsigned event, uint64_t a, uint64_t b) override {
    std::lock_guard<std::mutex> lock(mutex);
    events.emplace_back(event, a, b);
    return 0;
  }
  std::mutex mutex;
  std::vector<Event> events;
};

// Records what it is told, tagged with its name, into a shared journal.
class RecordingObserver : public IControlObserver {
 public:
  // The journal is borrowed and must outlive the observer. Giving one journal to two observers
  // makes their relative order visible.
  RecordingObserver(char name, std::vector<std::string>* journal)
      : name_(name), journal_(journal) {}
  int OnControlStateChanged(int state) override {
    // Appends without a lock, so this observer is for cases that set states from one thread; the
    // threaded case has its own probe.
    journal_->push_back(std::string(1, name_) + std::to_string(state));
    return -5;  // ignored
  }

 private:
  char name_;
  std::vector<std::string>* journal_;
};

class ControlStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control_ = Base::single_instance<CControlState>::instance();
    ASSERT_NE(control_, nullptr);
    ASSERT_TRUE(control_->Init());
  }
  void TearDown() override { EXPECT_TRUE(control_->Uninit()); }

  // GetSharedStatePtr gives the address of a shared_ptr, hence the two steps to reach the record
  // and its atomic value.
  int32_t Shared() { return (*control_->GetSharedStatePtr())->state.load(); }
  // Builds the expected host events: the state is the first argument and the second is 0. {2, 1}
  // becomes two events in that order.
  static std::vector<Event> Events(std::initializer_list<uint64_t> states) {
    std::vector<Event> events;
    for (const uint64_t state : states) events.emplace_back(JZ_EVENT_CONTROL_STATE_SET, state, 0u);
    return events;
  }

  CControlState* control_ = nullptr;
  std::vector<std::string> journal_;
  // As a fixture member it is still alive when TearDown runs Uninit, unlike the observers, which
  // are local to the test bodies.
  RecordingCallback callback_;
};

TEST_F(ControlStateTest, FreshStateReadsAsRunningWithSharedValueZero) {
  // The two readings differ on purpose: GetState turns the unset value 0 into 1, while the shared
  // record shows the plain 0.
  EXPECT_EQ(control_->GetState(), JZ_CONTROL_SCANNING);
  ASSERT_NE(control_->GetSharedStatePtr(), nullptr);
  ASSERT_NE(*control_->GetSharedStatePtr(), nullptr);
  EXPECT_EQ(Shared(), CControlState::kUnsetState);
  EXPECT_TRUE(control_->Init());  // already initialised
}

TEST_F(ControlStateTest, StopThenResumeReachesObserversInOrderAndTheHost) {
  RecordingObserver first('a', &journal_);
  RecordingObserver second('b', &journal_);
  control_->AddObserver(&first);
  control_->AddObserver(&second);
  control_->SetSDKCallBack(&callback_);
  const size_t mark = LogCapture::Text().size();

  control_->SetState(JZ_CONTROL_STOPPED);
  EXPECT_EQ(control_->GetState(), JZ_CONTROL_STOPPED);
  EXPECT_EQ(Shared(), JZ_CONTROL_STOPPED);
  control_->SetState(JZ_CONTROL_SCANNING);
  EXPECT_EQ(control_->GetState(), JZ_CONTROL_SCANNING);
  EXPECT_EQ(Shared(), JZ_CONTROL_SCANNING);

  // Both observers hear the first setting before either hears the second, in the order they were
  // added.
  EXPECT_EQ(journal_, (std::vector<std::string>{"a2", "b2", "a1", "b1"}));
  EXPECT_EQ(callback_.events, Events({JZ_CONTROL_STOPPED, JZ_CONTROL_SCANNING}));
  const std::string log = LogCapture::TextSince(mark);
  // The log names the stored value 0 as the old state, not the 1 that GetState would have
  // answered.
  EXPECT_NE(log.find("扫描状态由[0]调整为[2]"), std::string::npos) << log;
  EXPECT_NE(log.find("扫描状态由[2]调整为[1]"), std::string::npos) << log;
}

// The event reports every setting to 1 or 2, not only changes; 0 and 3 reach the observers
// but neither the host nor the shared record.
TEST_F(ControlStateTest, EventsFollowEverySettingToOneOrTwo) {
  RecordingObserver observer('a', &journal_);
  control_->AddObserver(&observer);
  control_->SetSDKCallBack(&callback_);
  // One setting and what must be read after it: read_back through GetState, shared from the
  // engines' record.
  struct Step {
    int state;
    int read_back;
    int32_t shared;
  };
  // The steps build on each other. After 2 has been set twice, 0 reads back as 1 and 3 as 3, yet
  // the record stays at 2 through both; only the next 1 moves it. The last 0 again leaves the
  // record at 1.
  const Step steps[] = {
      {JZ_CONTROL_STOPPED, JZ_CONTROL_STOPPED, JZ_CONTROL_STOPPED},
      {JZ_CONTROL_STOPPED, JZ_CONTROL_STOPPED, JZ_CONTROL_STOPPED},
      {CControlState::kUnsetState, JZ_CONTROL_SCANNING, JZ_CONTROL_STOPPED},
      {CControlState::kHighestState, CControlState::kHighestState, JZ_CONTROL_STOPPED},
      {JZ_CONTROL_SCANNING, JZ_CONTROL_SCANNING, JZ_CONTROL_SCANNING},
      {JZ_CONTROL_SCANNING, JZ_CONTROL_SCANNING, JZ_CONTROL_SCANNING},
      {CControlState::kUnsetState, JZ_CONTROL_SCANNING, JZ_CONTROL_SCANNING},
  };
  for (const Step& step : steps) {
    control_->SetState(step.state);
    EXPECT_EQ(control_->GetState(), step.read_back) << step.state;
    EXPECT_EQ(Shared(), step.shared) << step.state;
  }
  // Of the seven settings, three are 0 or 3, which leaves four events; repeated values are among
  // them.
  EXPECT_EQ(callback_.events, Events({JZ_CONTROL_STOPPED, JZ_CONTROL_STOPPED, JZ_CONTROL_SCANNING,
                                      JZ_CONTROL_SCANNING}));
  EXPECT_EQ(journal_, (std::vector<std::string>{"a2", "a2", "a0", "a3", "a1", "a1", "a0"}));
}

TEST_F(ControlStateTest, OutOfRangeOrUninitialisedSettingsChangeNothing) {
  RecordingObserver observer('a', &journal_);
  control_->AddObserver(&observer);
  control_->SetSDKCallBack(&callback_);
  // Starts from stopped, because an unchanged 2 can be told from the default reading of 1. What
  // this setting itself recorded is then cleared.
  control_->SetState(JZ_CONTROL_STOPPED);
  journal_.clear();
  callback_.events.clear();
  const size_t mark = LogCapture::Text().size();

  // 4 lies just above the highest accepted state and -1 just below the lowest; the others are far
  // outside.
  for (const int state : {4, -1, 1000, INT32_MIN}) control_->SetState(state);
  EXPECT_EQ(control_->GetState(), JZ_CONTROL_STOPPED);
  EXPECT_EQ(Shared(), JZ_CONTROL_STOPPED);

  ASSERT_TRUE(control_->Uninit());
  control_->SetState(JZ_CONTROL_STOPPED);
  // Had the setting made after Uninit been stored, this would read 2. Reading 1 shows both the
  // reset and the refusal.
  EXPECT_EQ(control_->GetState(), JZ_CONTROL_SCANNING);
  // Brings the object back to the initialised state in which TearDown's Uninit is expected to
  // succeed.
  ASSERT_TRUE(control_->Init());

  EXPECT_TRUE(journal_.empty());
  EXPECT_TRUE(callback_.events.empty());
  EXPECT_EQ(LogCapture::TextSince(mark).find("扫描状态由"), std::string::npos);
}

// Init and Uninit forget the callback and the observers and reset both values, keeping the
// record whose address the engines were given.
TEST_F(ControlStateTest, ResetForgetsCallbackAndObserversButKeepsTheRecord) {
  RecordingObserver observer('a', &journal_);
  ASSERT_TRUE(control_->Uninit());
  control_->SetSDKCallBack(&callback_);  // before Init: forgotten by its reset
  ASSERT_TRUE(control_->Init());
  control_->SetState(JZ_CONTROL_STOPPED);
  EXPECT_TRUE(callback_.events.empty());

  control_->AddObserver(&observer);
  control_->SetSDKCallBack(&callback_);
  // Keeps both the address of the pointer and a copy of the pointer, since an engine could reach
  // the record either way.
  std::shared_ptr<JzMainEngineKey::_JzControlState>* address = control_->GetSharedStatePtr();
  const std::shared_ptr<JzMainEngineKey::_JzControlState> engine_copy = *address;
  control_->SetState(JZ_CONTROL_STOPPED);
  EXPECT_EQ(engine_copy->state.load(), JZ_CONTROL_STOPPED);

  ASSERT_TRUE(control_->Uninit());
  ASSERT_TRUE(control_->Init());
  // Address and record must both survive. If a reset made a new record, a holder of the old copy
  // would no longer see later settings.
  EXPECT_EQ(control_->GetSharedStatePtr(), address);
  EXPECT_EQ(*address, engine_copy);
  EXPECT_EQ(engine_copy->state.load(), CControlState::kUnsetState);
  EXPECT_EQ(control_->GetState(), JZ_CONTROL_SCANNING);
  control_->SetState(JZ_CONTROL_STOPPED);  // no observer and no callback any more
  // Three settings of 2 were made but just one is recorded: the first came before the observer was
  // added, the last after the reset removed it.
  EXPECT_EQ(journal_, std::vector<std::string>{"a2"});
  EXPECT_EQ(callback_.events, Events({JZ_CONTROL_STOPPED}));
}

// The host may set the state again from inside its callback without blocking itself.
TEST_F(ControlStateTest, CallbackMaySetTheStateAgain) {
  // Sets a state only when told of a stop, so the event caused by its own setting ends the
  // recursion after one level.
  class Resuming : public ISDKMainCallback {
   public:
    explicit Resuming(CControlState* control) : control_(control) {}
    int OnEvent(unsigned, uint64_t state, uint64_t) override {
      if (state == JZ_CONTROL_STOPPED) control_->SetState(JZ_CONTROL_SCANNING);
      return 0;
    }

   private:
    CControlState* control_;
  } resuming(control_);
  control_->SetSDKCallBack(&resuming);
  control_->SetState(JZ_CONTROL_STOPPED);
  // The inner setting is the later one and must win: the outer call may not store its 2 again once
  // the callback returns.
  EXPECT_EQ(control_->GetState(), JZ_CONTROL_SCANNING);
  EXPECT_EQ(Shared(), JZ_CONTROL_SCANNING);
}

// Settings from several threads run one at a time: an observer never overlaps another
// setting, sees its own state stored, and the record ends equal to the last state stored.
TEST_F(ControlStateTest, SettingsFromSeveralThreadsAreCarriedOutOneAtATime) {
  class OverlapProbe : public IControlObserver {
   public:
    explicit OverlapProbe(CControlState* control) : control_(control) {}
    int OnControlStateChanged(int state) override {
      // fetch_add returns the earlier value, so anything but 0 means another notification is still
      // running.
      if (inside_.fetch_add(1) != 0) overlaps.fetch_add(1);
      // Gives other threads a chance to run while this one is inside, which makes an overlap more
      // likely to show.
      std::this_thread::yield();
      // Holds only if the state is stored before the observers are told and no other setting gets
      // in until they return.
      if (control_->GetState() != state) mismatches.fetch_add(1);
      inside_.fetch_sub(1);
      calls.fetch_add(1);
      return 0;
    }
    std::atomic<int> overlaps{0};
    std::atomic<int> mismatches{0};
    std::atomic<int> calls{0};

   private:
    CControlState* control_;
    std::atomic<int> inside_{0};
  } probe(control_);
  control_->AddObserver(&probe);
  control_->SetSDKCallBack(&callback_);

  std::vector<std::thread> threads;
  // Six threads with 200 settings each make 1200. Even threads begin with scanning and odd ones
  // with stopped, so both values compete throughout.
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 200; ++i)
        control_->SetState((t + i) % 2 == 0 ? JZ_CONTROL_SCANNING : JZ_CONTROL_STOPPED);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(probe.calls.load(), 1200);
  EXPECT_EQ(probe.overlaps.load(), 0);
  EXPECT_EQ(probe.mismatches.load(), 0);
  // All these settings are 1 or 2, so each one must also produce a host event.
  EXPECT_EQ(callback_.events.size(), 1200u);
  // Which thread comes last varies between runs, so the two values are compared with each other
  // and not with a fixed state.
  EXPECT_EQ(Shared(), control_->GetState());
}

}  // namespace
