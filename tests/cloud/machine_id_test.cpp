// The machine identifier: text A from captured tables, text B from the MAC address of
// "eth0" (this machine's own, or a veth made in a network namespace of a child) and a fake
// cgroup file, each digested with MD5, and the empty identifier.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "base/loader/bring_up.h"
#include "base/object/single_instance.h"
#include "child_process.h"
#include "cloud/machine_id_texts.h"
#include "cloud/mid_provider.h"
#include "smbios_builder.h"
#include "standin_access.h"
#include "std_capture.h"
#include "system_root_fixture.h"

namespace smbios_testing {
namespace {

// Checks the machine identifier against MD5 digests computed here. The fixture tests plant files
// under the system root, ask the provider for the identifier and compare it with the digest of the
// expected text. Usable SMBIOS tables lead to text A; without them the address of eth0 followed by
// the container path is digested, and without a container path the result is empty. The base
// library must be up before the provider is asked, so the fixture brings it up once for the suite.
const std::string kContainer =
    "docker/0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// MD5 yields 16 bytes, so the result has 32 lower-case digits, high half first: byte 0x4F becomes
// "4f". The string is wide so that it compares directly with the identifier.
std::wstring Md5Text(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  std::wstring hex;
  for (unsigned i = 0; i < length; ++i) {
    const unsigned char byte = digest[i];
    hex += L"0123456789abcdef"[byte >> 4];
    hex += L"0123456789abcdef"[byte & 15];
  }
  return hex;
}

// The identifier with the reader's messages kept off the test's output.
std::wstring MachineId() {
  std::wstring id;
  CaptureStdStreams([&] { id = Base::single_instance<CMidProvider>::instance()->GetMachineId(); });
  return id;
}

// Empty when the interface is missing, as getline then leaves the text untouched. A full address
// is 17 characters: six hex pairs and five colons.
std::string Eth0Mac() {
  std::ifstream file("/sys/class/net/eth0/address");
  std::string mac;
  std::getline(file, mac);
  return mac;
}

class MachineIdTest : public SystemRootTest {
 protected:
  static void SetUpTestSuite() {
    testing_support::PretendLibraryIsAt(&testing_support::LibraryInSdkRoot);
    ASSERT_EQ(InitBase(), 1);
  }
  static void TearDownTestSuite() { UninitBase(); }
  void WriteCgroup(const std::string& text) { WriteText(root() + "proc/self/cgroup", text); }
};

// What PlainMachine reads as under version 3.0, so a change to its strings must be made here too.
// The UUID bytes 01 02 03 04 come out as 04030201.
const char kPlainTextA[] =
    "CpuInfo:\n\ttype:Not Specified\n\tfamily:Core i7\n\tmanufacturer:GenuineIntel\n"
    "\tcpuid:A1 A2 A3 A4 A5 A6 A7 A8\n\tversion:Core i7 9\n"
    "BaseboardInfo:\n\tmanufacturer:Tarn Boards\n\tproduct_name:TB-1\n\tversion:rev A\n"
    "\tserial_number:BSN-7\n\tbios_date:01/02/2024\n"
    "SystemInfo:\n\tmanufacturer:Tarn Systems\n\tproduct_name:Model T\n\tserial:SN-0042\n"
    "\tuuid:04030201-0605-0807-090A-0B0C0D0E0F10\n\tmachine_family:Tarn Family\n";

// B goes in before A, yet A must come out first. Each field has a value of its own, so two swapped
// fields would show; "sv" is the one value the text leaves out.
TEST(DmiInfoText, processors_in_key_order_then_board_and_system_without_its_version) {
  DmiInfo info;
  info.processors["B"] = CpuInfo{"t2", "f2", "m2", "B", "v2"};
  info.processors["A"] = CpuInfo{"t1", "f1", "m1", "A", "v1"};
  info.board = BaseboardInfo{"bm", "bp", "bv", "bs", "bd"};
  info.system = SystemInfo{"sm", "sp", "sv", "ss", "su", "sf"};
  std::ostringstream text;
  WriteDmiInfoText(text, info);
  EXPECT_EQ(text.str(),
            "CpuInfo:\n\ttype:t1\n\tfamily:f1\n\tmanufacturer:m1\n\tcpuid:A\n\tversion:v1\n"
            "CpuInfo:\n\ttype:t2\n\tfamily:f2\n\tmanufacturer:m2\n\tcpuid:B\n\tversion:v2\n"
            "BaseboardInfo:\n\tmanufacturer:bm\n\tproduct_name:bp\n\tversion:bv\n"
            "\tserial_number:bs\n\tbios_date:bd\n"
            "SystemInfo:\n\tmanufacturer:sm\n\tproduct_name:sp\n\tserial:ss\n\tuuid:su\n"
            "\tmachine_family:sf\n");
}

TEST_F(MachineIdTest, tables_give_the_md5_of_text_a_and_two_calls_agree) {
  const Bytes table = Table(PlainMachine());
  WriteSysfs(root(), Smbios3Entry(3, 0, static_cast<uint32_t>(table.size()), 0), table);
  // A container path is present too, yet the expected digest covers text A alone: usable tables
  // come first.
  WriteCgroup("0::/" + kContainer + "\n");
  const std::wstring id = MachineId();
  EXPECT_EQ(id, Md5Text(kPlainTextA));
  EXPECT_EQ(MachineId(), id);
}

TEST_F(MachineIdTest, serial_given_as_string_zero_still_makes_text_a) {
  std::vector<Structure> structures = PlainMachine();
  // String number 0 reads as "Not Specified" and sixteen 0xFF bytes leave the UUID empty. The
  // placeholder is still a non-empty serial, which keeps the tables usable.
  structures[1].Byte(7, 0).Raw(8, Bytes(16, 0xFF));
  const Bytes table = Table(structures);
  WriteSysfs(root(), Smbios3Entry(3, 0, static_cast<uint32_t>(table.size()), 0), table);
  std::string text = kPlainTextA;
  text.replace(text.find("SN-0042"), 7, "Not Specified");
  text.replace(text.find("04030201-0605-0807-090A-0B0C0D0E0F10"), 36, "");
  EXPECT_EQ(MachineId(), Md5Text(text));
}

TEST_F(MachineIdTest, without_tables_the_eth0_address_and_container_id_make_text_b) {
  const std::string mac = Eth0Mac();
  if (mac.size() != 17) GTEST_SKIP() << "this machine has no eth0 interface";
  // The first line has no docker path, so the search must go on to the second and drop what
  // precedes "docker/" there.
  WriteCgroup("12:cpuset:/\n0::/system.slice/" + kContainer + "\n");
  EXPECT_EQ(GetEth0MacText(), mac);
  EXPECT_EQ(GetContainerIdText(), kContainer);
  EXPECT_EQ(MachineId(), Md5Text(mac + kContainer));
}

// The hardware address `ip` shows for "eth0" in this network namespace, or empty.
std::string IpShowsEth0() {
  // Sysfs keeps showing the network namespace it was mounted in, so Eth0Mac would miss the child's
  // veth; ip asks about the current namespace. With -o the record is one line, so one fgets is
  // enough.
  FILE* pipe = popen("ip -o link show eth0 2>/dev/null", "r");
  if (pipe == nullptr) return std::string();
  char line[512] = {};
  const bool got = fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  const char* ether = got ? strstr(line, "link/ether ") : nullptr;
  return ether != nullptr ? std::string(ether + 11, 17) : std::string();
}

// In a child of its own network namespace, with a veth pair whose one end is "eth0": the
// address `ip` shows, what GetEth0MacText reads, and the identifier, one per line.
std::string ReportFromVethEth0() {
  int report[2];
  if (pipe(report) != 0) return std::string();
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    std::string text;
    // Only the child changes namespace, so the test process keeps its interfaces. If either step
    // fails the text stays empty, which the test takes as a reason to skip.
    if (unshare(CLONE_NEWNET) == 0 &&
        system("ip link add eth0 type veth peer name peer0 >/dev/null 2>&1") == 0) {
      const std::wstring id = Base::single_instance<CMidProvider>::instance()->GetMachineId();
      text =
          IpShowsEth0() + "\n" + GetEth0MacText() + "\n" + std::string(id.begin(), id.end()) + "\n";
    }
    if (write(report[1], text.data(), text.size()) < 0) _exit(2);
    // Leaves out the exit handlers and the stdio flushing inherited from the test process.
    _exit(0);
  }
  // While the parent holds a write end open, read cannot report end of file, and the loop below
  // would not finish.
  close(report[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(report[0]);
  testing_support::WaitForChild(child, std::chrono::seconds(20));
  return text;
}

TEST_F(MachineIdTest, veth_named_eth0_in_a_network_namespace_makes_text_b) {
  if (geteuid() != 0 || system("command -v ip >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs root and ip to make a veth named eth0";
  WriteCgroup("0::/" + kContainer + "\n");
  std::string report;
  CaptureStdStreams([&] { report = ReportFromVethEth0(); });
  if (report.empty()) GTEST_SKIP() << "no network namespace with a veth pair could be made";
  std::istringstream lines(report);
  std::string shown, read, id;
  std::getline(lines, shown);
  std::getline(lines, read);
  std::getline(lines, id);
  ASSERT_EQ(shown.size(), 17u) << report;
  EXPECT_EQ(read, shown);
  const std::wstring expected = Md5Text(shown + kContainer);
  EXPECT_EQ(id, std::string(expected.begin(), expected.end()));
}

TEST_F(MachineIdTest, short_first_docker_line_gives_no_container_id) {
  // The first line with "docker/" settles the matter: its short "abc" gives no container path, and
  // the complete one below is not tried.
  WriteCgroup("1:name=docker/abc\n0::/" + kContainer + "\n");
  EXPECT_EQ(GetContainerIdText(), "");
  EXPECT_EQ(MachineId(), L"");
}

TEST_F(MachineIdTest, outside_a_container_and_without_tables_the_identifier_is_empty) {
  // No line holds "docker/", so text B lacks its second half even on a machine that has an eth0.
  WriteCgroup("0::/user.slice\n");
  EXPECT_EQ(GetContainerIdText(), "");
  EXPECT_EQ(MachineId(), L"");
}

}  // namespace
}  // namespace smbios_testing
