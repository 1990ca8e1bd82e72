// Every asynchronous request through libjzsdk.so is answered exactly once, whatever happens
// around it: eight host threads put 100,000 file and buffer requests (clean bytes, the test
// string, a ZIP holding it) through every asynchronous scan export, while one thread stops
// and resumes scanning at random intervals and another releases the engine and brings it
// up again every 1-4 s. A read-write lock keeps Release from overlapping any other call on
// the engine, as the header requires; requests already inside the pipeline stay in flight
// across it. After the last Release each request has had one answer, one that the library
// may give at that moment, and the memory pool has every block back.
//
// The random intervals come from a seeded generator; the seed is printed, and
// JZSDK_STORM_SEED gives the same intervals again (the threads' interleaving is the
// machine's). A watchdog turns a hang into a failure with what was stuck.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pipeline_root.h"
#include "pool_blocks.h"
#include "release_gate.h"
#include "scan_entries.h"
#include "target_process.h"
#include "zip_sample.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kHostThreads = 8;
constexpr long kRequests = 100000;
// The host threads spread their requests over at least this long, so that several
// Release cycles fall inside the storm even where the pipeline is fast.
constexpr std::chrono::seconds kStormSpread{10};
// The watchdog gives up when nothing moved for this long.
constexpr std::chrono::seconds kStall{60};
// An answer that no record could be made for, or the record of a missing engine object.
constexpr long kNoRecord = -2;

const std::string kCleanBytes = "nothing to see here, just clean bytes\n";

// One sample as a file and as bytes, and whether the engines find something in it.
struct Sample {
  std::string path;
  std::wstring wide_path;
  std::string bytes;
  bool infected;
};

// One request in this many is a process request of the marked target.
constexpr long kProcessEvery = 1000;

bool IsProcessRequest(long index) { return index % kProcessEvery == kProcessEvery - 1; }

// The asynchronous ways a request is made.
enum class Way { kFileA, kFileW, kMem, kStreamPath, kStreamBuffer };
constexpr int kWays = 5;

// What one request was answered with; its own user value.
struct Ticket {
  std::atomic<int> answers{0};
  std::atomic<long> status{kNoRecord};
  std::atomic<bool> detected{false};
  std::atomic<long>* answered_total = nullptr;
};

void Answered(ScanResultRecord* record, void* user) {
  auto* ticket = static_cast<Ticket*>(user);
  long status = kNoRecord;
  bool detected = false;
  if (record != nullptr) {
    status = record->errorCode;
    detected = record->detected != 0;
    record->Free(record);
  }
  // Only the first answer is kept; a second one shows in the count.
  if (ticket->answers.fetch_add(1) == 0) {
    ticket->status = status;
    ticket->detected = detected;
  }
  ticket->answered_total->fetch_add(1);
}

uint64_t StormSeed() {
  if (const char* given = std::getenv("JZSDK_STORM_SEED")) return std::strtoull(given, nullptr, 0);
  return std::random_device{}();
}

class ExactlyOnceStormTest : public e2e::PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    ASSERT_TRUE(pool_.Available());
    const std::string zip =
        e2e::ZipOf(root.path(), {{"docs/readme.txt", kCleanBytes}, {"eicar.com", e2e::kEicar}});
    ASSERT_FALSE(zip.empty());
    AddSample("storm-clean.txt", kCleanBytes, false);
    AddSample("storm-eicar.com", e2e::kEicar, true);
    AddSample("storm-archive.zip", zip, true);
    ASSERT_TRUE(target_.Start({"--marker"}));
    root.WriteProfile();
    // A limit on requests in flight keeps the backlog, and the memory it takes, bounded
    // where the pipeline is slow, and puts host threads into the limiter's wait.
    config_ = root.WriteConfig("storm.ini", {{"max_scantasklimit", "1000"}});
  }

  void AddSample(const std::string& name, const std::string& bytes, bool infected) {
    const std::string path = root.WriteSample(name, bytes);
    samples_.push_back({path, e2e::Wide(path), bytes, infected});
  }

  // Makes request `index` in the way and with the sample its index selects.
  void Request(long index) {
    if (IsProcessRequest(index)) {
      IJzScanInfo request{};
      request.kind = JZ_SCAN_PROCESS;
      request.target.pid = static_cast<uint64_t>(target_.pid());
      lib.ASyncScanStream(&request, Answered, &tickets_[static_cast<size_t>(index)]);
      return;
    }
    const Sample& sample = samples_[static_cast<size_t>(index) % samples_.size()];
    const auto way = static_cast<Way>((index / static_cast<long>(samples_.size())) % kWays);
    void* user = &tickets_[static_cast<size_t>(index)];
    const auto length = static_cast<unsigned>(sample.bytes.size());
    IJzScanInfo request{};
    switch (way) {
      case Way::kFileA:
        lib.ASyncScanFileA(sample.path.c_str(), nullptr, Answered, user);
        return;
      case Way::kFileW:
        lib.ASyncScanFileW(sample.wide_path.c_str(), nullptr, Answered, user);
        return;
      case Way::kMem:
        lib.ASyncScanMem(sample.bytes.data(), length, nullptr, Answered, user);
        return;
      case Way::kStreamPath:
        request = e2e::PathRequest(sample.path);
        lib.ASyncScanStream(&request, Answered, user);
        return;
      case Way::kStreamBuffer:
        request = e2e::BufferRequest(sample.bytes);
        lib.ASyncScanStream(&request, Answered, user);
        return;
    }
  }

  // Sleeps for `pause` or until the storm is over; false once it is over.
  bool PauseUnlessOver(milliseconds pause) {
    std::unique_lock<std::mutex> lock(over_mutex_);
    return !over_changed_.wait_for(lock, pause, [this] { return over_; });
  }
  void EndStorm() {
    std::lock_guard<std::mutex> lock(over_mutex_);
    over_ = true;
    over_changed_.notify_all();
  }

  // The host threads: thread t makes requests t, t + 8, ..., spread over kStormSpread. A
  // thread held up (by a Release, or by the limiter) goes on at its pace, not in a burst.
  void RunHost(int thread) {
    const auto spacing = std::chrono::microseconds(kStormSpread) * kHostThreads / kRequests;
    Clock::time_point next = Clock::now();
    for (long index = thread; index < kRequests; index += kHostThreads) {
      std::this_thread::sleep_until(next);
      gate_.Shared([&] { Request(index); });
      issued_.fetch_add(1);
      next = std::max(next + spacing, Clock::now());
    }
  }

  // Sets control state 2 (one time in five) or 1 every 20-200 ms until the storm is over,
  // so that most requests meet a running pipeline and many meet a stop.
  void RunControl(uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> pause_ms(20, 200);
    std::bernoulli_distribution stop(0.2);
    while (PauseUnlessOver(milliseconds(pause_ms(random)))) {
      const int state = stop(random) ? JZ_CONTROL_STOPPED : JZ_CONTROL_SCANNING;
      gate_.Shared([&] { lib.SetControlState(state); });
      (state == JZ_CONTROL_STOPPED ? stops_ : resumes_).fetch_add(1);
    }
  }

  // Releases the engine, takes a new one and initialises it, every 1-4 s until the storm
  // is over. Release passes the gate alone; the new engine answers requests with no
  // object, then as not initialised, until its Init has returned.
  void RunLifecycle(uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> pause_ms(1000, 4000);
    while (PauseUnlessOver(milliseconds(pause_ms(random)))) {
      lifecycle_step_ = "Release";
      gate_.Alone([&] { lib.Release(&e2e::kScanEngineId); });
      lifecycle_step_ = "GetInstance and Init";
      const long init = gate_.Shared([&] {
        lib.GetInstance(&e2e::kScanEngineId);
        return lib.Init(&e2e::kScanEngineId, config_.c_str());
      });
      lifecycle_step_ = "pause";
      std::lock_guard<std::mutex> lock(inits_mutex_);
      inits_.push_back(init);
    }
  }

  // Aborts with what was stuck once nothing moved for kStall; ends with the storm's checks.
  void RunWatchdog(const std::atomic<bool>& done) {
    long last = -1;
    Clock::time_point moved = Clock::now();
    while (!done) {
      std::this_thread::sleep_for(milliseconds(200));
      const long now = issued_ + answered_ + stops_ + resumes_ + static_cast<long>(inits_size());
      if (now != last) {
        last = now;
        moved = Clock::now();
      } else if (Clock::now() - moved > kStall) {
        std::fprintf(stderr,
                     "storm stalled: %ld of %ld requests made, %ld answers, lifecycle at %s\n",
                     issued_.load(), kRequests, answered_.load(), lifecycle_step_.load());
        std::abort();
      }
    }
  }
  size_t inits_size() {
    std::lock_guard<std::mutex> lock(inits_mutex_);
    return inits_.size();
  }

  // Waits until `count` answers have come; false when the generous limit passed first.
  bool WaitForAnswers(long count) {
    const auto give_up = Clock::now() + testing_support::kGenerousWait;
    while (answered_ < count) {
      if (Clock::now() > give_up) return false;
      std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
  }

  e2e::PoolBlocks pool_;
  procmem_test::TargetProcess target_;
  std::vector<Sample> samples_;
  std::string config_;
  std::vector<Ticket> tickets_ = std::vector<Ticket>(kRequests);
  e2e::ReleaseGate gate_;
  std::atomic<long> issued_{0};
  std::atomic<long> answered_{0};
  std::atomic<long> stops_{0};
  std::atomic<long> resumes_{0};
  std::atomic<const char*> lifecycle_step_{"pause"};
  std::mutex inits_mutex_;
  std::vector<long> inits_;
  std::mutex over_mutex_;
  std::condition_variable over_changed_;
  bool over_ = false;
};

TEST_F(ExactlyOnceStormTest, EveryRequestIsAnsweredOnceThroughStopsAndReleases) {
  const uint64_t seed = StormSeed();
  std::printf("storm seed %llu (JZSDK_STORM_SEED=%llu gives the same intervals)\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
  SCOPED_TRACE("storm seed " + std::to_string(seed));
  for (Ticket& ticket : tickets_) ticket.answered_total = &answered_;

  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
  ASSERT_EQ(lib.Init(&e2e::kScanEngineId, config_.c_str()), 0);
  const Clock::time_point start = Clock::now();
  std::atomic<bool> checked{false};
  std::thread watchdog([&] { RunWatchdog(checked); });
  std::thread control([&] { RunControl(seed); });
  std::thread lifecycle([&] { RunLifecycle(seed + 1); });
  std::vector<std::thread> hosts;
  for (int t = 0; t < kHostThreads; ++t) hosts.emplace_back([this, t] { RunHost(t); });
  for (std::thread& host : hosts) host.join();
  EndStorm();
  control.join();
  lifecycle.join();
  // The last Release: requests still in flight are answered before it returns.
  lib.SetControlState(JZ_CONTROL_SCANNING);
  lib.Release(&e2e::kScanEngineId);
  const bool all_came = WaitForAnswers(kRequests);
  checked = true;
  watchdog.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  EXPECT_TRUE(all_came) << answered_ << " answers to " << kRequests << " requests";
  for (const long init : inits_) EXPECT_EQ(init, 0) << "an Init between releases";
  std::map<std::string, long> outcomes;
  long wrong = 0;
  for (long index = 0; index < kRequests; ++index) {
    const Ticket& ticket = tickets_[static_cast<size_t>(index)];
    const bool infected =
        IsProcessRequest(index) || samples_[static_cast<size_t>(index) % samples_.size()].infected;
    const int answers = ticket.answers;
    const long status = ticket.status;
    std::string outcome;
    bool sound = false;
    if (answers != 1) {
      outcome = answers == 0 ? "never answered" : "answered more than once";
    } else if (status == kNoRecord) {
      outcome = "no engine object";  // between a Release and the next GetInstance
      sound = true;
    } else if (status == JZ_STATUS_INIT_FAILURE || status == JZ_STATUS_USER_STOPPED) {
      outcome = "status " + std::to_string(status);
      sound = !ticket.detected;
    } else if (status == JZ_STATUS_SUCCESS) {
      outcome = ticket.detected ? "detected" : "clean";
      sound = ticket.detected == infected;  // a success carries the whole verdict
    } else {
      outcome = "status " + std::to_string(status);
    }
    ++outcomes[outcome];
    if (!sound && ++wrong <= 10) {
      ADD_FAILURE() << "request " << index
                    << (IsProcessRequest(index) ? " (a process request)" : "") << " (sample "
                    << index % samples_.size() << ", way "
                    << (index / static_cast<long>(samples_.size())) % kWays << "): " << outcome
                    << (ticket.detected ? ", detected" : "");
    }
  }
  EXPECT_EQ(wrong, 0) << "requests with an unsound answer";
  EXPECT_TRUE(pool_.ComeBackTo(0))
      << pool_.Outstanding() << " memory pool blocks still out after the last Release";

  std::printf("storm: %ld requests in %.1f s, %zu releases, %ld stops, %ld resumes\n", kRequests,
              seconds, inits_.size(), stops_.load(), resumes_.load());
  for (const auto& [outcome, count] : outcomes)
    std::printf("  %-24s %ld\n", outcome.c_str(), count);
  EXPECT_GT(inits_.size(), 0u) << "no Release fell inside the storm";
  EXPECT_GT(stops_.load(), 0);
}

}  // namespace

// Asynchronous handling requests, by path (both forms) and by the record of a memory scan,
// from the host threads while another thread releases the handling object and brings it
// up again every 50-250 ms: each request is answered exactly once, also across Release.
// The samples are clean, or a memory scan's record, so handling changes no file.
class HandlingStormTest : public ExactlyOnceStormTest {};

TEST_F(HandlingStormTest, EveryHandlingRequestIsAnsweredOnceAcrossReleases) {
  constexpr long kHandleRequests = 3000;
  const uint64_t seed = StormSeed();
  SCOPED_TRACE("storm seed " + std::to_string(seed));
  std::atomic<long> answered{0};
  std::vector<Ticket> tickets(kHandleRequests);
  for (Ticket& ticket : tickets) ticket.answered_total = &answered;
  const Sample& clean = samples_[0];
  ASSERT_FALSE(clean.infected);

  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
  ASSERT_EQ(lib.Init(&e2e::kScanEngineId, config_.c_str()), 0);
  ASSERT_EQ(lib.GetInstance(&e2e::kHandleId), 0);
  ASSERT_EQ(lib.Init(&e2e::kHandleId, nullptr), 0);
  std::atomic<bool> over{false};
  std::atomic<int> releases{0};
  std::thread lifecycle([&] {
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> pause_ms(50, 250);
    while (!over) {
      std::this_thread::sleep_for(milliseconds(pause_ms(random)));
      gate_.Alone([&] { lib.Release(&e2e::kHandleId); });
      gate_.Shared([&] {
        lib.GetInstance(&e2e::kHandleId);
        return lib.Init(&e2e::kHandleId, nullptr);
      });
      ++releases;
    }
  });
  std::vector<std::thread> hosts;
  for (int t = 0; t < kHostThreads; ++t) {
    hosts.emplace_back([&, t] {
      for (long index = t; index < kHandleRequests; index += kHostThreads) {
        void* user = &tickets[static_cast<size_t>(index)];
        // The record is made outside the gate: a scan is no call on the handling object.
        ScanResultRecord* record =
            index % 3 == 2 ? lib.SyncScanMem(kCleanBytes.data(),
                                             static_cast<unsigned>(kCleanBytes.size()), nullptr)
                           : nullptr;
        gate_.Shared([&] {
          if (index % 3 == 0) lib.ASyncHandleFileA(clean.path.c_str(), Answered, user);
          if (index % 3 == 1) lib.ASyncHandleFileW(clean.wide_path.c_str(), Answered, user);
          if (index % 3 == 2) lib.ASyncHandle(record, Answered, user);
        });
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
  }
  for (std::thread& host : hosts) host.join();
  over = true;
  lifecycle.join();
  lib.Release(&e2e::kHandleId);
  lib.Release(&e2e::kScanEngineId);
  const auto give_up = Clock::now() + testing_support::kGenerousWait;
  while (answered < kHandleRequests && Clock::now() < give_up)
    std::this_thread::sleep_for(milliseconds(5));

  long wrong = 0;
  for (long index = 0; index < kHandleRequests; ++index) {
    const Ticket& ticket = tickets[static_cast<size_t>(index)];
    // Answers: the handled result (success, nothing detected), the status 2 of an object
    // not initialised, or none while no object exists.
    const long status = ticket.status;
    const bool sound =
        ticket.answers == 1 && !ticket.detected &&
        (status == JZ_STATUS_SUCCESS || status == JZ_STATUS_INIT_FAILURE || status == kNoRecord);
    if (!sound && ++wrong <= 10) {
      ADD_FAILURE() << "request " << index << ": " << ticket.answers << " answers, status "
                    << status << (ticket.detected ? ", detected" : "");
    }
  }
  EXPECT_EQ(wrong, 0) << "handling requests with an unsound answer";
  EXPECT_GT(releases.load(), 0) << "no Release fell inside the storm";
  EXPECT_TRUE(pool_.ComeBackTo(0))
      << pool_.Outstanding() << " memory pool blocks still out after the last Release";
}
