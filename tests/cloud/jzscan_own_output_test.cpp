// jzscan's own output stays apart from what the SMBIOS reader prints on the process's
// standard output while the library initialises: here a table whose all-0xFF UUID makes
// the reader print a notice, read after jzscan has taken its output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../../examples/jzscan/own_output.h"
#include "cloud/dmi_info.h"
#include "cloud/smbios_reader.h"
#include "smbios_builder.h"
#include "std_capture.h"
#include "system_root_fixture.h"

namespace smbios_testing {
namespace {

class JzscanOwnOutputTest : public SystemRootTest {};

TEST_F(JzscanOwnOutputTest, ReaderMessagesGoToStandardErrorAndJsonLinesStayAlone) {
  std::vector<Structure> structures = PlainMachine();
  structures[1].Raw(8, Bytes(16, 0xFF));
  const Bytes table = Table(structures);
  WriteSysfs(root(), Smbios3Entry(3, 3, static_cast<uint32_t>(table.size()), 0), table);
  const char kJsonLine[] = "{\"path\":\"/data/a.exe\",\"found\":false}\n";

  // What the reader prints on its own, to compare with below.
  const Captured alone = CaptureStdStreams([] {
    DmiInfo info;
    ReadSmbiosTables(info);
  });
  ASSERT_FALSE(alone.out.empty()) << "the table makes the reader print on standard output";

  const Captured run = CaptureStdStreams([&] {
    ASSERT_TRUE(jzscan::TakeStandardOutput());
    std::fputs("{\"path\":\"/data/a.exe\",", jzscan::Output());
    DmiInfo info;
    ReadSmbiosTables(info);  // in the middle of a line, as a library thread may
    std::fputs("\"found\":false}\n", jzscan::Output());
    std::fflush(jzscan::Output());
    std::fflush(stdout);
  });
  EXPECT_EQ(run.out, kJsonLine);
  EXPECT_EQ(run.err, alone.err + alone.out);
}

}  // namespace
}  // namespace smbios_testing
