// Vendor-specific structures: one per vendor class, printed on standard output at every
// read, the vendor class surviving from one read to the next.
#include <gtest/gtest.h>

#include <string>

#include "cloud/smbios_reader.h"
#include "smbios_builder.h"
#include "std_capture.h"
#include "system_root_fixture.h"

namespace smbios_testing {
namespace {

// Builds small SMBIOS tables in memory, places each under a temporary system root and compares the
// text that two reads in a row print with the expected lines. A case opens with the type 1
// structure made here, because the maker string in it selects the vendor class under which the
// later structures are decoded. That class and the NIC counter outlive a read, so the cases share
// state within the process.
Structure System(const std::string& maker) {
  Structure system(1, 8);
  system.String(4, maker);
  return system;
}

// The structures stay in table order, and `out` may hold the placeholder {nic}, which the test
// fills in for each read.
struct VendorCase {
  const char* name;
  std::vector<Structure> structures;
  std::string out;
};

// 0x0841 has bits 0, 6 and 11 set, which gives the three Yes lines; WiMAX has its bit clear.
const char kAcerLines[] =
    "Acer Hotkey Function\n\tFunction bitmap for Communication Button: 0x0841\n"
    "\t\tWiFi: Yes\n\t\t3G: Yes\n\t\tWiMAX: No\n\t\tBluetooth: Yes\n"
    "\tFunction bitmap for Application Button: 0x0001\n"
    "\tFunction bitmap for Media Button: 0x0002\n"
    "\tFunction bitmap for Display Button: 0x0003\n"
    "\tFunction bitmap for Others Button: 0x0004\n"
    "\tCommunication Function Key Number: 5\n";

std::vector<VendorCase> Cases() {
  Structure acer(170, 0x0F);
  acer.Word(4, 0x0841).Word(6, 1).Word(8, 2).Word(0x0A, 3).Word(0x0C, 4).Byte(0x0E, 5);
  Structure rack(204, 0x0B);
  rack.String(4, "Rack1")
      .String(5, "Encl")
      .String(6, "Model9")
      .String(0x0A, "ESN")
      .String(7, "Bay3");
  rack.Byte(8, 16).Byte(9, 4);
  // The signature prints as a little-endian number, so '$' (0x24) is its lowest byte. The printed
  // address is a sum: 0x1000 at offset 8 plus 0x10 at offset 0x14 gives 0x1010.
  Structure cru(212, 0x18);
  cru.Raw(4, {'$', 'C', 'R', 'U'}).Raw(8, {0x00, 0x10}).Raw(0x10, {0x00, 0x20}).Byte(0x14, 0x10);
  Structure proliant(219, 0x14);
  proliant.Byte(4, 0x11).Byte(8, 0x22).Word(0x10, 0x0401);
  // Length 20 leaves 16 bytes after the header, room for two 8-byte NIC entries. In the first,
  // 0x18 is device 3, function 0 (0x18 >> 3 = 3) on bus 2; the second is left unset and prints as
  // Disabled.
  Structure pxe(209, 20);
  pxe.Raw(4, {0x18, 0x02, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
  Structure counted_nic(233, 0x0E);
  counted_nic.Byte(6, 0xFF).Byte(7, 0xFF);
  Structure tvt(131, 0x16);
  tvt.strings.push_back("TVT-Enablement");
  tvt.Byte(4, 2).Byte(0x14, 0x80);
  Structure presence(135, 0x0A);
  presence.Raw(4, {0x54, 0x50, 7, 3, 1, 1});
  // No offset is set to refer to the two strings, so their order alone makes the first the version
  // and the second the date.
  Structure controller(140, 0x0F);
  controller.Raw(4, {'L', 'E', 'N', 'O', 'V', 'O', 11, 7, 1});
  controller.strings = {"1.05", "2024-01-01"};
  // In the last case "Tarn" matches no vendor, so the Acer structure after it must still decode
  // under the class set before.
  return {
      {"acer", {System("Acer"), acer, EndOfTable()}, kAcerLines},
      {"hp",
       {System("HP  "), rack, cru, counted_nic, EndOfTable()},
       "HP ProLiant System/Rack Locator\n\tRack Name: Rack1\n\tEnclosure Name: Encl\n"
       "\tEnclosure Model: Model9\n\tEnclosure Serial: ESN\n\tEnclosure Bays: 16\n"
       "\tServer Bay: Bay3\n\tBays Filled: 4\n"
       "HP 64-bit CRU Information\n\tSignature: 0x55524324 ($CRU)\n"
       "\tPhysical Address: 0x0000000000001010\n\tLength: 0x00002000\n"
       "HP BIOS PXE NIC PCI and MAC Information\n\tNIC {nic}: Not Installed\n"},
      {"hpe",
       {System("Hewlett Packard Enterprise"), proliant, pxe, EndOfTable()},
       "HPE ProLiant Information\n\tPower Features: 0x00000011\n\tOmega Features: 0x00000022\n"
       "\tMisc. Features: 0x00000401\n\t\tiCRU: Yes\n\t\tUEFI: Yes\n"
       "HPE BIOS PXE NIC PCI and MAC Information\n"
       "\tNIC 1: PCI device 02:03.0, MAC address 00:11:22:33:44:55\n\tNIC 2: Disabled\n"},
      {"ibm",
       {System("IBM"), tvt, EndOfTable()},
       "ThinkVantage Technologies\n\tVersion: 2\n\tDiagnostics: Available\n"},
      {"lenovo",
       {System("LENOVO"), presence, controller, EndOfTable()},
       "ThinkPad Device Presence Detection\n\tFingerprint Reader: Present\n"
       "ThinkPad Embedded Controller Program\n\tVersion ID: 1.05\n\tRelease Date: 2024-01-01\n"},
      {"unmatched_maker_keeps_the_class",
       {System("Acer"), System("Tarn"), acer, EndOfTable()},
       kAcerLines},
  };
}

class SmbiosVendorTest : public SystemRootTest, public ::testing::WithParamInterface<VendorCase> {};

TEST_P(SmbiosVendorTest, vendor_lines_are_printed_again_at_a_second_read) {
  const Bytes table = Table(GetParam().structures);
  WriteSysfs(root(), Smbios3Entry(3, 0, static_cast<uint32_t>(table.size()), 0), table);
  for (int read = 1; read <= 2; ++read) {
    // A fresh DmiInfo for each pass means that nothing carried over can come from the caller's
    // object.
    DmiInfo info;
    const Captured streams = CaptureStdStreams([&] { ReadSmbiosTables(info); });
    std::string expected = GetParam().out;
    // An HP NIC without its own number is numbered by a counter kept across reads.
    const size_t nic = expected.find("{nic}");
    // The count is expected to equal the pass number, which holds only while no other case in the
    // process uses up a number from that counter.
    if (nic != std::string::npos) expected.replace(nic, 5, std::to_string(read));
    EXPECT_EQ(streams.out, expected) << "read " << read;
    EXPECT_EQ(streams.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Vendors, SmbiosVendorTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace smbios_testing
