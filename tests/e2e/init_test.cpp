// Init and Release of the scan engine through build/sdk/libjzsdk.so: the codes without the
// scan pipeline for every kind of configuration file, the answers after a failed Init,
// records that outlive Release, Init/Release/Init cycles, and a private engine beside the
// process-wide one.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "jzsdk_library.h"
#include "record_collector.h"
#include "standin_access.h"
#include "temp_sdk_root.h"

namespace {

// Judges Init by the code it answers and by how often the base library starts and stops around it.
// The library object is a function-local static shared by the tests, so engine state could carry
// over from one to the next. The fixture therefore notes the base library's counters in SetUp,
// counts from those notes, and releases the process-wide engine in TearDown. Within a test
// GetInstance comes before that engine's first Init.
e2e::JzsdkLibrary& Library() {
  static e2e::JzsdkLibrary library(testing_support::kSdkRoot + "libjzsdk.so");
  return library;
}

class InitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Library().Missing(), "");
    // Earlier tests may have left the counters above zero, so differences are compared: from a
    // noted 3, one more start reads 4 and BaseStarts() gives 4 - 3 = 1.
    starts_ = hullbase_.Count("runtime.start");
    stops_ = hullbase_.Count("runtime.stop");
  }
  // Runs even when an ASSERT has left the test early. After a test that reached its own Release
  // this is a second call, which Release has to bear.
  void TearDown() override { lib.Release(&e2e::kScanEngineId); }

  // A configuration that switches both engines off, so the pipeline cannot start.
  std::string Unstartable() {
    return Config("no_engine.ini", "[scan]\nuse_yak=0\nusecloudquery=0\n");
  }
  std::string Config(const std::string& name, const std::string& content) {
    dir_.Write("conf/" + name, content);
    return dir_.path() + "conf/" + name;
  }
  int BaseStarts() const { return hullbase_.Count("runtime.start") - starts_; }
  int BaseStops() const { return hullbase_.Count("runtime.stop") - stops_; }

  e2e::JzsdkLibrary& lib = Library();
  testing_support::StandIn hullbase_{"libhullbase.so"};
  testing_support::TempSdkRoot dir_;
  const std::string sample_ = testing_support::kSdkRoot + "conf/jzsdk.ini";
  int starts_ = 0;
  int stops_ = 0;
};

TEST_F(InitTest, AConfigurationThatWantsNoEngineAnswers2AndTakesOneReference) {
  const std::string missing = dir_.path() + "conf/absent.ini";
  const std::string empty = Config("empty.ini", "");
  const std::string no_engine = Unstartable();
  // The table holds bare pointers, so the strings behind them are named variables that outlive the
  // loop.
  const std::pair<const char*, const char*> configs[] = {
      {"missing file", missing.c_str()},
      {"empty file", empty.c_str()},
      {"no engine wanted", no_engine.c_str()},
      {"null path", nullptr},
  };
  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
  // Four paths by two ids make eight Inits. Both ids reach the same engine: one start covers them
  // all, and a Release by the first id alone brings the stop.
  for (const auto& [name, path] : configs) {
    EXPECT_EQ(lib.Init(&e2e::kScanEngineId, path), 2) << name;
    EXPECT_EQ(lib.Init(&e2e::kScanEngineExId, path), 2) << name;
  }
  EXPECT_EQ(BaseStarts(), 1);
  lib.Release(&e2e::kScanEngineId);
  EXPECT_EQ(BaseStops(), 1);  // every failed Init shared the one reference
}

TEST_F(InitTest, AfterAFailedInitScansAreStillAnsweredWithInitialisationFailure) {
  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
  ASSERT_EQ(lib.Init(&e2e::kScanEngineId, Unstartable().c_str()), 2);
  using Seen = std::pair<long, std::string>;
  EXPECT_EQ(e2e::Take(lib.SyncScanFileA("/data/a", nullptr)),
            Seen(JZ_STATUS_INIT_FAILURE, "/data/a"));
  // Converted by the base library now.
  EXPECT_EQ(e2e::Take(lib.SyncScanFileW(L"/data/\u00e4", nullptr)),
            Seen(JZ_STATUS_INIT_FAILURE, "/data/\xc3\xa4"));

  // The requests are given this local's address, so the test waits for both deliveries before it
  // releases the engine. The null stream is one of the two: it is answered, not dropped.
  e2e::DeliveryCollector collector(2);
  lib.ASyncScanMem("abc", 3, nullptr, e2e::DeliverRecord, &collector);
  lib.ASyncScanStream(nullptr, e2e::DeliverRecord, &collector);
  ASSERT_TRUE(collector.Wait());
  lib.Release(&e2e::kScanEngineId);
  std::vector<e2e::Delivered> all = collector.All();
  ASSERT_EQ(all.size(), 2u);
  for (const e2e::Delivered& d : all) EXPECT_NE(d.thread, std::this_thread::get_id());
  EXPECT_EQ(lib.GetProperty("jz_basic_version"), nullptr);
}

TEST_F(InitTest, RecordsCanBeFreedAfterTheEngineIsReleased) {
  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
  // Holds one record made before Init and two made after it failed. The base library has stopped
  // by the time they are read, so neither their fields nor Free may depend on it.
  std::vector<ScanResultRecord*> kept;
  kept.push_back(lib.SyncScanFileA("/data/before", nullptr));
  ASSERT_EQ(lib.Init(&e2e::kScanEngineId, Unstartable().c_str()), 2);
  kept.push_back(lib.SyncScanFileA("/data/after", nullptr));
  kept.push_back(lib.SyncScanMem("abc", 3, nullptr));
  lib.Release(&e2e::kScanEngineId);
  EXPECT_EQ(BaseStops(), 1);
  for (ScanResultRecord* record : kept) {
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->errorCode, JZ_STATUS_INIT_FAILURE);
    record->Free(record);
  }
}

TEST_F(InitTest, TheSampleConfigurationStartsThePipelineAndDetectsTheTestFile) {
  static const char kEicar[] =
      "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
  ASSERT_EQ(lib.Init(&e2e::kScanEngineId, sample_.c_str()), 0);
  // sizeof counts the closing NUL, so 69 - 1 = 68 bytes are scanned.
  ScanResultRecord* record = lib.SyncScanMem(kEicar, sizeof(kEicar) - 1, nullptr);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->errorCode, JZ_STATUS_SUCCESS);
  EXPECT_EQ(record->detected, 1);
  EXPECT_NE(record->virusName, nullptr);
  EXPECT_NE(record->fileMd5, nullptr);
  record->Free(record);
  lib.Release(&e2e::kScanEngineId);
}

TEST_F(InitTest, InitReleaseCyclesBringTheBaseLibraryUpAndDownEachTime) {
  constexpr int kCycles = 3;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
    EXPECT_EQ(lib.Init(&e2e::kScanEngineId, sample_.c_str()), 0);
    EXPECT_EQ(e2e::Take(lib.SyncScanMem("clean bytes", 11, nullptr)).first, JZ_STATUS_SUCCESS);
    lib.Release(&e2e::kScanEngineId);
    // Without an engine the answer is null, not a failure record, so the next cycle has to begin
    // with GetInstance again.
    EXPECT_EQ(lib.SyncScanFileA("/data/a", nullptr), nullptr);
  }
  // A reference left over from one cycle would keep the base library up and these counts below 3.
  EXPECT_EQ(BaseStarts(), kCycles);
  EXPECT_EQ(BaseStops(), kCycles);
}

TEST_F(InitTest, APrivateEngineHoldsItsOwnReferenceBesideTheProcessWideOne) {
  void* out = nullptr;
  ASSERT_EQ(lib.CreateInstance(&e2e::kScanEngineExId, &out), 0);
  auto* own = static_cast<IJzScanEngineEx*>(out);
  ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
  EXPECT_EQ(own->Init(Unstartable().c_str()), 2);
  EXPECT_EQ(lib.Init(&e2e::kScanEngineId, Unstartable().c_str()), 2);
  // Both engines have called Init by now, but the second found the base library already up.
  EXPECT_EQ(BaseStarts(), 1);

  own->Release();
  EXPECT_EQ(BaseStops(), 0);  // the process-wide engine still holds the library
  EXPECT_EQ(e2e::Take(lib.SyncScanFileA("/data/a", nullptr)).first, JZ_STATUS_INIT_FAILURE);
  lib.Release(&e2e::kScanEngineId);
  EXPECT_EQ(BaseStops(), 1);
}

}  // namespace
