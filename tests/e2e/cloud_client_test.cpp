// The cloud query client as a host meets it through the SDK root: the engine's Init starts
// its probes towards the configured endpoint, one per interval, with the identifier the
// cloud engine gets too; Release ends them at once during a wait, and within the cloud
// service's time limit during a probe, after which no probe follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cloud/loopback_listener.h"
#include "bounded_call.h"
#include "pipeline_root.h"
#include "wait_until.h"

namespace {

// The probe's digest as the stand-in service sends it.
const char kProbeLine[] = "fcc6793bb86cf69d29a8d95be0e8af9f";

class CloudClientTest : public e2e::PipelineTest {
 protected:
  // Inits the engine with the client probing `endpoint` every `interval` seconds; the
  // service's time limit is 1 s.
  void StartProbing(const std::string& endpoint, const char* interval) {
    root.WriteSample("conf/cloudquery.cfg.yaml", "timeout_ms: 1000\njournal: cloud_journal.txt\n");
    root.WriteSample("conf/cloud_journal.txt", "");
    Start({{"usecloudquery", "1"},
           {"private_cloudquery_addr", endpoint},
           {"check_cqonline_interval", interval}});
  }
  // The service's journal lines that begin with `call` and a blank.
  std::vector<std::string> ServiceCalls(const std::string& call) {
    std::ifstream in(root.path() + "conf/cloud_journal.txt");
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(call + " ", 0) == 0) found.push_back(line);
    return found;
  }
  void ReleaseInTime() {
    e2e::ReturnsInTime<int>("Release", [this] {
      lib.Release(&e2e::kScanEngineId);
      return 0;
    });
  }
};

TEST_F(CloudClientTest, ProbesFollowOneIntervalApartWithTheIdentifierTheEngineGets) {
  cloud_testing::LoopbackListener listener;
  StartProbing(listener.Endpoint(), "1");
  // The service journals a query after its probe reaches the listener: both are waited for.
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return listener.Lines().size() >= 2 && ServiceCalls("Query").size() >= 2; }));
  for (const std::string& line : listener.Lines()) EXPECT_EQ(line, kProbeLine);
  const std::vector<std::string> engine =
      root.JournalLinesStartingWith("cloud option scanner_opt_zce_cloudqueryclientid=");
  ASSERT_EQ(engine.size(), 1u);
  const std::string id = engine[0].substr(engine[0].find('=') + 1);
  const std::vector<std::string> inits = ServiceCalls("Init");
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_NE(inits[0].find(";CS.CLIENT_ID=" + id + ";CS.MID=" + id + ";"), std::string::npos)
      << inits[0];
  EXPECT_GE(ServiceCalls("Query").size(), 2u);
}

TEST_F(CloudClientTest, ReleaseDuringTheWaitReturnsAtOnceWithoutAProbe) {
  cloud_testing::LoopbackListener listener;
  // A wait that were not cut short would outlast the hang limit.
  StartProbing(listener.Endpoint(), "60");
  ReleaseInTime();
  EXPECT_TRUE(listener.Lines().empty());
  EXPECT_TRUE(ServiceCalls("Query").empty());
}

TEST_F(CloudClientTest, ReleaseDuringAProbeReturnsAndNoProbeFollows) {
  cloud_testing::LoopbackListener silent(false);
  StartProbing(silent.Endpoint(), "1");
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !silent.Lines().empty(); }));
  ReleaseInTime();
  EXPECT_EQ(silent.Lines().size(), 1u);
  EXPECT_EQ(ServiceCalls("Query").size(), 1u);
}

}  // namespace
