// The cloud query client against the stand-in cloud service: the options it writes, the
// endpoint and certificate path, the probes one interval apart, offline and online again,
// Uninit while a check waits or a probe runs, and the set-up's failure cases.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "cloud/cloud_query_client.h"
#include "cloud/mid_provider.h"
#include "cloud_client_fixture.h"
#include "hullapi/hullapi_string.h"
#include "loopback_listener.h"

namespace cloud_testing {
namespace {

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new CloudClientEnvironment(/*with_cloud_service=*/true));

const char kProbeLine[] = "fcc6793bb86cf69d29a8d95be0e8af9f";

class CloudQueryClientTest : public ::testing::Test {
 protected:
  CloudQueryClientTest()
      : service_("modules/libmodule_cloudservice.so"), base_("modules/libmodule_base.so") {}
  void SetUp() override { ClearJournal(); }
  // Clears the failure switches, which live in the loaded modules and would otherwise reach the
  // next test. The client is still set here only when a test ended before Stop, for example at a
  // failed ASSERT.
  void TearDown() override {
    Fail("options", 0);
    Fail("init", 0);
    base_.Symbol<void (*)(int)>("NrxStandInThreadPoolRefuseStart")(0);
    if (client_) client_->Uninit();
  }

  // Creates the client, runs Init and the first PostCheckTask as its owner does.
  bool Start() {
    client_ = std::make_unique<CCloudQueryClient>();
    const bool initialised = client_->Init();
    // Posted whatever Init returned, so the tests of a failed Init also show that this call then
    // posts nothing.
    client_->PostCheckTask();
    return initialised;
  }
  // Needs a client made by Start. Uninit comes first, so by the time the object is destroyed no
  // check should still be using it.
  void Stop() {
    client_->Uninit();
    client_.reset();
  }
  int Queries() const { return service_.Count("cloud.query"); }
  int Offline() const { return service_.Symbol<int (*)()>("NrxStandInCloudOffline")(); }
  // A value of 1 makes the named step fail, and it stays so until 0 is set.
  void Fail(const char* step, int fail) {
    service_.Symbol<void (*)(const char*, int)>("NrxStandInCloudFail")(step, fail);
  }

  testing_support::StandIn service_;
  testing_support::StandIn base_;
  std::unique_ptr<CCloudQueryClient> client_;
};

// An interface id in its 8-4-4-4-12 text form, upper case.
std::string IdText(const IID& id) {
  // 32 hex digits, 4 hyphens and the closing null make 37. The fourth group comes from the first
  // two bytes of data4: B7 and 9F print as B79F.
  char text[37];
  snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", id.data1,
           id.data2, id.data3, id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4],
           id.data4[5], id.data4[6], id.data4[7]);
  return text;
}

TEST(CloudServiceIds, interfaces_are_bound_to_their_ids) {
  EXPECT_EQ(IdText(*_nrx_object_IIID<ICloudQueryService>::GetIID()),
            "C416FB52-52AC-4360-B79F-5B2A552302FB");
  EXPECT_EQ(IdText(*_nrx_object_IIID<ICloudServiceOptions>::GetIID()),
            "2E4BB61D-3893-4117-86EC-4F062F26CAD0");
}

std::string MachineIdUtf8() {
  return WToUtf8(Base::single_instance<CMidProvider>::instance()->GetMachineId().c_str());
}

// The expected texts are pasted into one journal line, so a non-empty expected_count brings its
// own leading semicolon.
struct OptionCase {
  const char* name;
  const char* asset_id;  // "" leaves the key out
  const char* offline_count;
  std::string expected_ids;    // "CS.ASSET_ID=..;CS.ASSET_OID=.."
  std::string expected_count;  // the last option, or "" when not written
};

class ServiceOptionsTest : public CloudQueryClientTest,
                           public ::testing::WithParamInterface<OptionCase> {};

TEST_P(ServiceOptionsTest, nine_options_in_order) {
  const OptionCase& c = GetParam();
  // One asset_id value feeds both identity keys, and LoadSettings drops a key whose value is
  // empty.
  LoadSettings({{"identity.asset_id", c.asset_id},
                {"identity.asset_oid", c.asset_id},
                {"scan.check_cqonline_count", c.offline_count}});
  ASSERT_TRUE(Start());
  Stop();
  const std::string id = MachineIdUtf8();
  ASSERT_FALSE(id.empty());
  const std::vector<std::string> inits = JournalCalls("Init");
  ASSERT_EQ(inits.size(), 1u);
  // The whole line is compared, so order matters as well as content. A count of "0" leaves the
  // last option out, giving eight options in place of nine.
  EXPECT_EQ(inits[0], "Init CS.PRODUCT=Tarnwick;CS.COMBO=Tarnwick;CS.OPTION_FLAG=-2147483648;" +
                          c.expected_ids + ";CS.CLIENT_ID=" + id + ";CS.MID=" + id +
                          ";CS.SKIP_FILLFILEINFO=1" + c.expected_count + " => ok");
}

// Numbers are read from their leading digits: "-7x" gives -7, while "abc" and an absent key give
// 0. An absent offline count becomes 3, but an explicit 0 is not written at all.
INSTANTIATE_TEST_SUITE_P(
    AssetsAndCounts, ServiceOptionsTest,
    ::testing::Values(
        OptionCase{"decimal_and_count_absent", "123", "", "CS.ASSET_ID=123;CS.ASSET_OID=123",
                   ";CS.OPTION_FAILD_COUNT_ENTER_OFFLINE=3"},
        OptionCase{"leading_digits_and_count_0", "-7x", "0", "CS.ASSET_ID=-7;CS.ASSET_OID=-7", ""},
        OptionCase{"no_digits_and_count_5", "abc", "5", "CS.ASSET_ID=0;CS.ASSET_OID=0",
                   ";CS.OPTION_FAILD_COUNT_ENTER_OFFLINE=5"},
        OptionCase{"no_asset_id", "", "", "CS.ASSET_ID=0;CS.ASSET_OID=0",
                   ";CS.OPTION_FAILD_COUNT_ENTER_OFFLINE=3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudQueryClientTest, service_options_name_the_endpoint_and_certificate_path) {
  const std::string certificate =
      "SetOption CS.CLOUDQUERY_CERT_FILEPATH=" + Conf("cloudquery.cfg.yaml");
  for (const std::string address : {"", "127.0.0.1:9"}) {
    // SetUp clears the journal only once per test, so without this the second round would also
    // find the two lines of the first.
    ClearJournal();
    LoadSettings({{"scan.private_cloudquery_addr", address}});
    ASSERT_TRUE(Start());
    Stop();
    const std::string endpoint = address.empty() ? "cloudquery.jzsdk.invalid:8443" : address;
    // An empty address falls back to the built-in endpoint. Comparing the full list also proves
    // that the address is set before the certificate and that no other option follows.
    EXPECT_EQ(JournalCalls("SetOption"),
              (std::vector<std::string>{"SetOption CS.CLOUDQUERY_ADDR=" + endpoint, certificate}))
        << address;
  }
}

TEST_F(CloudQueryClientTest, usecloudquery_0_creates_nothing) {
  LoadSettings({{"scan.usecloudquery", "0"}});
  const int options = service_.Count("cloud.options");
  const int posts = base_.Count("threadpool.post");
  // A switched-off cloud query counts as success: Init returns true although nothing is set up.
  EXPECT_TRUE(Start());
  Stop();
  EXPECT_EQ(service_.Count("cloud.options"), options);
  EXPECT_EQ(base_.Count("threadpool.post"), posts);
  EXPECT_TRUE(JournalLines().empty());
}

TEST_F(CloudQueryClientTest, probes_one_interval_apart_carry_the_digest) {
  LoopbackListener listener;
  LoadSettings({{"scan.private_cloudquery_addr", listener.Endpoint()}});
  // Taken before Start, so the first gap can only be measured too long, never too short.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(Start());
  // Three probes need at least 3 s at this interval, well within the 10 s that WaitUntil allows.
  ASSERT_TRUE(WaitUntil([&] { return listener.Lines().size() >= 3; }));
  // Stopped before the arrivals and lines are read, so that no further probe is sent while they
  // are compared.
  Stop();
  const auto arrivals = listener.Arrivals();
  // A check never ends its wait early, so probes are at least one interval apart.
  EXPECT_GE(arrivals[0] - started, std::chrono::milliseconds(1000));
  for (size_t i = 1; i < arrivals.size(); ++i)
    EXPECT_GE(arrivals[i] - arrivals[i - 1], std::chrono::milliseconds(1000)) << i;
  for (const std::string& line : listener.Lines()) EXPECT_EQ(line, kProbeLine);
  const std::vector<std::string> queries = JournalCalls("Query");
  ASSERT_GE(queries.size(), 3u);
  EXPECT_EQ(queries[0], std::string("Query CS.MD5=") + kProbeLine + ";CS.IS_PE=1 => ok online");
}

TEST_F(CloudQueryClientTest, offline_after_the_count_and_online_at_the_next_answer) {
  LoopbackListener listener;
  LoadSettings(
      {{"scan.private_cloudquery_addr", listener.Endpoint()}, {"scan.check_cqonline_count", "2"}});
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitUntil([&] { return !listener.Lines().empty(); }));
  EXPECT_EQ(Offline(), 0);
  listener.Stop();
  // Read after the listener has gone, so that the rise counts queries made without an answer. With
  // the count set to 2, at least two are needed before the module goes offline.
  const int before = Queries();
  ASSERT_TRUE(WaitUntil([&] { return Offline() == 1; }));
  EXPECT_GE(Queries() - before, 2);
  // The settings are not loaded again, so the client keeps probing the old endpoint and the
  // listener has to come back on it.
  ASSERT_TRUE(listener.Start());
  ASSERT_TRUE(WaitUntil([&] { return Offline() == 0; }));
  Stop();
}

TEST_F(CloudQueryClientTest, uninit_during_the_wait_sends_no_probe) {
  LoopbackListener listener;
  LoadSettings({{"scan.private_cloudquery_addr", listener.Endpoint()},
                {"scan.check_cqonline_interval", "30"}});
  const int before = Queries();
  ASSERT_TRUE(Start());
  Stop();  // would wait 30 s unless the waiting check is woken
  // Leaves time for a stray probe to show itself before the count is compared.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Queries(), before);
  EXPECT_TRUE(listener.Lines().empty());
}

TEST_F(CloudQueryClientTest, uninit_during_a_probe_waits_for_it_and_no_query_follows) {
  // Takes the probe's line but never answers, so the query stays open until the module's limit of
  // 1000 ms.
  LoopbackListener silent(/*answers=*/false);
  LoadSettings({{"scan.private_cloudquery_addr", silent.Endpoint()}});
  const int before = Queries();
  ASSERT_TRUE(Start());
  // The line's arrival proves that the probe is under way, so Stop meets a running query and not a
  // waiting check.
  ASSERT_TRUE(WaitUntil([&] { return !silent.Lines().empty(); }));
  Stop();  // returns once the probe has hit the module's time limit
  EXPECT_EQ(Queries(), before + 1);
  // Longer than the 1 s interval, so a check posted again after Uninit would have sent its probe
  // by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(Queries(), before + 1);
  EXPECT_EQ(silent.Lines().size(), 1u);
}

TEST_F(CloudQueryClientTest, each_init_and_release_cycle_sets_up_a_new_service) {
  LoadSettings();
  for (int cycle = 0; cycle < 3; ++cycle) {
    ASSERT_TRUE(Start());
    Stop();
  }
  // One journalled Init per cycle shows that the service is not carried over from the client
  // before.
  EXPECT_EQ(JournalCalls("Init").size(), 3u);
}

TEST_F(CloudQueryClientTest, second_init_returns_at_once) {
  LoadSettings();
  ASSERT_TRUE(Start());
  // Still answers true, while the single Init line below shows that the service was not set up
  // twice.
  EXPECT_TRUE(client_->Init());
  Stop();
  EXPECT_EQ(JournalCalls("Init").size(), 1u);
}

TEST_F(CloudQueryClientTest, failing_option_object_fails_init_and_posts_nothing) {
  LoadSettings();
  Fail("options", 1);
  const int posts = base_.Count("threadpool.post");
  EXPECT_FALSE(Start());
  EXPECT_EQ(base_.Count("threadpool.post"), posts);
  Fail("options", 0);
  // A later Init tries again.
  EXPECT_TRUE(client_->Init());
  Stop();
  EXPECT_EQ(JournalCalls("Init").size(), 1u);
}

TEST_F(CloudQueryClientTest, failing_service_init_sets_no_address_and_ends_the_first_check) {
  LoopbackListener listener;
  LoadSettings({{"scan.private_cloudquery_addr", listener.Endpoint()}});
  Fail("init", 1);
  const int posts = base_.Count("threadpool.post");
  const int runs = base_.Count("threadpool.run");
  // A failing service Init does not fail the client's Init. It shows only in what is missing
  // afterwards: no SetOption, no Query and no second check.
  EXPECT_TRUE(Start());
  // Waits until the first check has run, since only then can it be seen whether it posts a
  // successor. The sleep that follows outlasts the 1 s interval.
  ASSERT_TRUE(WaitUntil([&] { return base_.Count("threadpool.run") > runs; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(base_.Count("threadpool.post"), posts + 1);  // the first check, and no other
  Stop();
  EXPECT_TRUE(JournalCalls("SetOption").empty());
  EXPECT_TRUE(JournalCalls("Query").empty());
  EXPECT_TRUE(listener.Lines().empty());
}

TEST_F(CloudQueryClientTest, check_pool_that_does_not_start_gets_nothing_posted) {
  LoopbackListener listener;
  LoadSettings({{"scan.private_cloudquery_addr", listener.Endpoint()}});
  // Set before Start, because the pool is asked to start in there. TearDown sets it back to 0.
  base_.Symbol<void (*)(int)>("NrxStandInThreadPoolRefuseStart")(1);
  const int posts = base_.Count("threadpool.post");
  EXPECT_TRUE(Start());
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Stop();
  EXPECT_EQ(base_.Count("threadpool.post"), posts);
  EXPECT_TRUE(listener.Lines().empty());
  // The service itself was set up as usual, so only the checks are lost when the pool refuses to
  // start.
  EXPECT_EQ(JournalCalls("Init").size(), 1u);
}

}  // namespace
}  // namespace cloud_testing
