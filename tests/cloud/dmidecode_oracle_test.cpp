// Debian's dmidecode as an independent reader of the same tables: its system UUID and
// serial number must equal what the reader collects, for each entry point version.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstdio>
#include <string>

#include "cloud/smbios_reader.h"
#include "smbios_builder.h"
#include "std_capture.h"
#include "system_root_fixture.h"

namespace smbios_testing {
namespace {

const char kDmidecode[] = "/usr/sbin/dmidecode";

// dmidecode's answer for one keyword over the dump file, without its line end.
std::string Dmidecode(const std::string& dump, const char* keyword) {
  const std::string command =
      std::string(kDmidecode) + " --from-dump '" + dump + "' -s " + keyword + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "(no dmidecode)";
  std::string text;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  pclose(pipe);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

class DmidecodeOracleTest : public SystemRootTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(DmidecodeOracleTest, system_uuid_and_serial_match_dmidecode) {
  if (access(kDmidecode, X_OK) != 0) GTEST_SKIP() << "dmidecode is not installed";
  const Bytes table = Table(PlainMachine(0x9A));
  const uint16_t length = static_cast<uint16_t>(table.size());
  const std::string version = GetParam();
  Bytes entry;
  if (version == "3.0") {
    entry = Smbios3Entry(3, 0, length, 0);
  } else {
    const uint8_t minor = static_cast<uint8_t>(std::stoi(version.substr(2)));
    entry = SmbiosEntry(2, minor, length, 0, 5);
  }
  WriteSysfs(root(), entry, table);
  const std::string dump = root() + "dump.bin";
  WriteFile(dump, DumpLayout(entry, table));
  DmiInfo info;
  CaptureStdStreams([&] { ReadSmbiosTables(info); });
  ASSERT_FALSE(info.system.uuid.empty());
  // dmidecode 3.4 writes the UUID in lower case.
  EXPECT_EQ(strcasecmp(Dmidecode(dump, "system-uuid").c_str(), info.system.uuid.c_str()), 0)
      << Dmidecode(dump, "system-uuid") << " against " << info.system.uuid;
  EXPECT_EQ(Dmidecode(dump, "system-serial-number"), info.system.serial);
}

INSTANTIATE_TEST_SUITE_P(Versions, DmidecodeOracleTest,
                         ::testing::Values("2.5", "2.6", "2.51", "3.0"), [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return "version_" + name;
                         });

}  // namespace
}  // namespace smbios_testing
