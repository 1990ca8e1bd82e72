// Both users of the machine identifier receive it: the cloud engine's options and the
// cloud query service's options, with the identifier computed from a captured SMBIOS table
// (whatever this machine's own tables say).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../cloud/smbios_builder.h"
#include "base/object/single_instance.h"
#include "base/system/os_calls.h"
#include "cloud/mid_provider.h"
#include "hullapi/hullapi_string.h"
#include "scan/manager/control_state.h"
#include "scan_mgr_fixture.h"

namespace {

using namespace scan_mgr_testing;

// The captured table and the module's journal, set up before the base library comes up.
class MachineIdEnvironment : public ScanMgrEnvironment {
 public:
  void SetUp() override {
    ScanMgrEnvironment::SetUp();
    const std::string system = Root() + "system";
    const smbios_testing::Bytes table = smbios_testing::Table(smbios_testing::PlainMachine());
    smbios_testing::WriteSysfs(
        system + "/", smbios_testing::Smbios3Entry(3, 0, static_cast<uint32_t>(table.size()), 0),
        table);
    Base::OsCalls().system_root = system;
    WriteFile(Conf("cloudquery.cfg.yaml"), "journal: cloud_journal.txt\n");
  }
  void TearDown() override {
    Base::OsCalls().system_root.clear();
    ScanMgrEnvironment::TearDown();
  }
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new MachineIdEnvironment);

std::vector<std::string> CloudServiceJournal() {
  std::ifstream in(Conf("cloud_journal.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ScanMgrMachineId, CloudEngineAndCloudServiceReceiveTheIdentifierOfTheTables) {
  LoadSettings({{"check_cqonline_interval", "60"}});
  WriteStandardProfile();
  CControlState* control = Base::single_instance<CControlState>::instance();
  ASSERT_TRUE(control->Init());
  ASSERT_TRUE(Manager()->Init());
  const std::vector<std::string> engine = JournalLines();
  Manager()->Uninit();
  control->Uninit();

  const std::string id =
      WToUtf8(Base::single_instance<CMidProvider>::instance()->GetMachineId().c_str());
  ASSERT_EQ(id.size(), 32u) << "the table gives an identifier";
  EXPECT_TRUE(Contains(engine, "cloud option scanner_opt_zce_cloudqueryclientid=" + id));
  EXPECT_TRUE(Contains(engine, "cloud option scanner_opt_zce_cloudquerymid=" + id));
  const std::vector<std::string> service = CloudServiceJournal();
  ASSERT_FALSE(service.empty());
  EXPECT_NE(service.front().find(";CS.CLIENT_ID=" + id + ";CS.MID=" + id + ";"), std::string::npos)
      << service.front();
}

}  // namespace
