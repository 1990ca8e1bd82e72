// The SMBIOS reader over tables the tests build: where it finds them, how it takes each
// entry point and structure, and exactly what it writes on standard output and error.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cloud/smbios_reader.h"
#include "smbios_builder.h"
#include "std_capture.h"
#include "system_root_fixture.h"

namespace smbios_testing {
namespace {

// Drives ReadSmbiosTables through a list of cases, each planting files under the system root and
// stating the exact standard output, standard error, return value and some collected fields. The
// helpers put a table in the sysfs pair or in a memory image, with an entry point of the wanted
// kind. Cases builds the list when the tests are registered, while its planting and checking
// functions run later, inside the one parameterised test. Where two sources compete, their
// machines differ in the first UUID byte, so the UUID collected tells which was read.
constexpr uint64_t kTableAddress = 0x100000;

uint32_t Size(const Bytes& bytes) { return static_cast<uint32_t>(bytes.size()); }

// The entry point gives table address 0, as the table lies in a file of its own beside it.
void Sysfs3(const std::string& root, const std::vector<Structure>& structures, uint8_t major = 3,
            uint8_t minor = 0) {
  const Bytes table = Table(structures);
  WriteSysfs(root, Smbios3Entry(major, minor, Size(table), 0), table);
}

// A negative count announces the true number of structures; a test passes another to make the
// entry point disagree with the table, such as 9 for the five of PlainMachine.
void Sysfs2(const std::string& root, const std::vector<Structure>& structures, uint8_t major,
            uint8_t minor, int count = -1) {
  const Bytes table = Table(structures);
  WriteSysfs(root,
             SmbiosEntry(major, minor, static_cast<uint16_t>(table.size()), 0,
                         static_cast<uint16_t>(count < 0 ? structures.size() : count)),
             table);
}

// A 32-bit entry point at `entry_address` of the memory image, its table at kTableAddress.
void Memory2(const std::string& root, uint64_t entry_address,
             const std::vector<Structure>& structures) {
  const Bytes table = Table(structures);
  // Makes the image at least 0x100000 bytes long, with zeros wherever nothing is written, so the
  // BIOS area can be read in full. The table starts at the first byte after that area and so
  // cannot overwrite an entry point.
  CoverBiosArea(root);
  WriteMemory(root, kTableAddress, table);
  WriteMemory(root, entry_address,
              SmbiosEntry(2, 8, static_cast<uint16_t>(table.size()), kTableAddress,
                          static_cast<uint16_t>(structures.size())));
}

// The table address is a parameter so that two machines fit in one image: PlainMachine's table
// takes 246 bytes, so a second one 0x1000 further on is clear of it.
void Memory3(const std::string& root, uint64_t entry_address, uint64_t table_address,
             const std::vector<Structure>& structures) {
  const Bytes table = Table(structures);
  CoverBiosArea(root);
  WriteMemory(root, table_address, table);
  WriteMemory(root, entry_address, Smbios3Entry(3, 0, Size(table), table_address));
}

// A machine whose system UUID starts with `first` and whose serial is `serial`.
std::vector<Structure> Machine(uint8_t first, const std::string& serial = "SN-0042") {
  std::vector<Structure> structures = PlainMachine(first);
  // The serial is the system structure's fourth string; replacing its text keeps the string number
  // stored at offset 7.
  structures[1].strings[3] = serial;
  return structures;
}

std::vector<Structure> WithProcessors(std::vector<Structure> processors) {
  std::vector<Structure> structures = PlainMachine();
  // Index 3 is PlainMachine's own processor. The new ones go in before the end-of-table structure,
  // which has to stay last.
  structures.erase(structures.begin() + 3);
  structures.insert(structures.end() - 1, processors.begin(), processors.end());
  return structures;
}

// The ID is the byte `id`, six zeros and 0x11, so each `id` gives its own key. A smaller length
// cuts fields off the end, but it must be at least 16 for the ID to fit.
Structure Processor(uint8_t id, uint8_t family, const std::string& maker, uint8_t length = 0x2A) {
  Structure cpu(4, length);
  cpu.Byte(6, family).String(7, maker).Raw(8, {id, 0, 0, 0, 0, 0, 0, 0x11});
  return cpu;
}

std::string FamilyOf(const DmiInfo& info, uint8_t id) {
  // Eight pairs and seven spaces make 23 characters, and the NUL fills the 24th. Id 10 gives "0A
  // 00 00 00 00 00 00 11".
  char key[24];
  snprintf(key, sizeof key, "%02X 00 00 00 00 00 00 11", id);
  auto entry = info.processors.find(key);
  return entry == info.processors.end() ? "(none)" : entry->second.family;
}

// PlainMachine's UUID bytes run from 01 to 10 in hex. From version 2.6 on the first three fields
// are little-endian, so 01 02 03 04 reads as 04030201 and 05 06 as 0605, while the last eight
// bytes keep their order. Older versions read all sixteen as stored.
const char kLeUuid[] = "04030201-0605-0807-090A-0B0C0D0E0F10";
const char kBeUuid[] = "01020304-0506-0708-090A-0B0C0D0E0F10";
// Expected when sysfs yielded no entry point and no memory image was written; the result is then
// 1.
const char kNoMemory[] = "{root}/dev/mem: No such file or directory\n";

// The initialisers in Cases depend on this member order; leaving out the last one expects a return
// value of 0. Both texts are compared whole, so an empty one demands silence on that stream.
struct ReaderCase {
  const char* name;
  std::function<void(const std::string& root)> write;
  std::string out;  // "{root}" stands for the system root
  std::string err;
  std::function<void(const DmiInfo&)> check;
  int result = 0;
};

// Replaces each marker, six characters at a time. The root must not contain the marker itself, or
// the loop would keep finding it.
std::string Expand(std::string text, const std::string& root) {
  for (size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root);
  return text;
}

// The UUID is a parameter because its byte order depends on the version. The date is checked among
// the board fields although it comes from the BIOS structure.
void ExpectPlain(const DmiInfo& info, const std::string& uuid) {
  EXPECT_EQ(info.board.manufacturer, "Tarn Boards");
  EXPECT_EQ(info.board.product_name, "TB-1");
  EXPECT_EQ(info.board.version, "rev A");
  EXPECT_EQ(info.board.serial_number, "BSN-7");
  EXPECT_EQ(info.board.bios_date, "01/02/2024");
  EXPECT_EQ(info.system.manufacturer, "Tarn Systems");
  EXPECT_EQ(info.system.product_name, "Model T");
  EXPECT_EQ(info.system.version, "v1");
  EXPECT_EQ(info.system.serial, "SN-0042");
  EXPECT_EQ(info.system.uuid, uuid);
  EXPECT_EQ(info.system.machine_family, "Tarn Family");
  // Must end the function on failure, since begin() below may be dereferenced only when there is a
  // processor.
  ASSERT_EQ(info.processors.size(), 1u);
  const auto& [key, cpu] = *info.processors.begin();
  EXPECT_EQ(key, "A1 A2 A3 A4 A5 A6 A7 A8");
  EXPECT_EQ(cpu.cpuid, key);
  EXPECT_EQ(cpu.type, "Not Specified");
  EXPECT_EQ(cpu.family, "Core i7");
  EXPECT_EQ(cpu.manufacturer, "GenuineIntel");
  EXPECT_EQ(cpu.version, "Core i7 9");
}

// The text is captured by value, as the check runs long after the argument is gone.
auto Uuid(const std::string& uuid) {
  return [uuid](const DmiInfo& info) { EXPECT_EQ(info.system.uuid, uuid); };
}
auto Empty() {
  return [](const DmiInfo& info) {
    EXPECT_TRUE(info.processors.empty());
    EXPECT_TRUE(info.system.manufacturer.empty());
  };
}

std::vector<ReaderCase> Cases() {
  std::vector<ReaderCase> cases;
  cases.push_back({"sysfs_64bit", [](auto& r) { Sysfs3(r, PlainMachine()); }, "", "",
                   [](auto& i) { ExpectPlain(i, kLeUuid); }});
  cases.push_back({"sysfs_32bit", [](auto& r) { Sysfs2(r, PlainMachine(), 2, 8); }, "", "",
                   [](auto& i) { ExpectPlain(i, kLeUuid); }});
  cases.push_back({"sysfs_legacy",
                   [](auto& r) {
                     // Revision 0x21 is read one digit from each half, as 2.1. That is below 2.6,
                     // so the UUID keeps its stored order.
                     const Bytes table = Table(PlainMachine());
                     WriteSysfs(r, LegacyEntry(0x21, static_cast<uint16_t>(table.size()), 0, 5),
                                table);
                   },
                   "Legacy DMI 2.1 present.\n", "", [](auto& i) { ExpectPlain(i, kBeUuid); }});
  cases.push_back({"efi_systab_names_the_entry_point",
                   [](auto& r) {
                     WriteText(r + "sys/firmware/efi/systab", "ACPI20=0xbeef\nSMBIOS=0xf1000\n");
                     Memory2(r, 0xF1000, PlainMachine());
                   },
                   "# SMBIOS entry point at 0x000f1000\n", "",
                   [](auto& i) { ExpectPlain(i, kLeUuid); }});
  cases.push_back({"proc_systab_is_the_second_choice",
                   [](auto& r) {
                     // Only the file under proc exists, so the reader has to move on from the
                     // missing one under sys.
                     WriteText(r + "proc/efi/systab", "SMBIOS3=0xF2000\n");
                     Memory3(r, 0xF2000, kTableAddress, PlainMachine());
                   },
                   "# SMBIOS3 entry point at 0x000f2000\n", "",
                   [](auto& i) { ExpectPlain(i, kLeUuid); }});
  cases.push_back({"smbios_line_before_smbios3_wins",
                   [](auto& r) {
                     // Both entry points are valid and have separate tables. The UUID starting
                     // from 0x01, not 0x40, shows that the first line was followed.
                     WriteText(r + "sys/firmware/efi/systab", "SMBIOS=0xF1000\nSMBIOS3=0xF2000\n");
                     Memory2(r, 0xF1000, PlainMachine(0x01));
                     Memory3(r, 0xF2000, kTableAddress + 0x1000, Machine(0x40));
                   },
                   "# SMBIOS entry point at 0x000f1000\n", "", Uuid(kLeUuid)});
  cases.push_back({"systab_without_smbios_line",
                   [](auto& r) {
                     // A valid entry point lies at 0xF0000, yet the reader returns 1: a systab
                     // without the line does not lead to a memory scan.
                     WriteText(r + "sys/firmware/efi/systab", "ACPI=0x1\n");
                     Memory2(r, 0xF0000, PlainMachine());
                   },
                   "", "{root}/sys/firmware/efi/systab: SMBIOS entry point missing\n", Empty(), 1});
  cases.push_back({"memory_scan_prefers_sm3_to_a_lower_sm",
                   [](auto& r) {
                     // This entry point is valid and has the lower address, so a scan that took
                     // the first match would report 04030201 at the start of the UUID. The
                     // expected one is built from bytes 0x40 to 0x4F.
                     Memory2(r, 0xF0010, Machine(0x01));
                     Memory3(r, 0xF8000, kTableAddress + 0x1000, Machine(0x40));
                   },
                   "", "", Uuid("43424140-4544-4746-4849-4A4B4C4D4E4F")});
  cases.push_back({"memory_scan_goes_on_after_a_bad_checksum",
                   [](auto& r) {
                     Memory2(r, 0xF0100, PlainMachine());
                     // Offset 5 holds the checksum, so one changed bit there spoils the sum. Both
                     // spoilt entry points lie below the good one at 0xF0100, and the scan must
                     // pass them silently.
                     Bytes broken = Smbios3Entry(3, 0, 100, kTableAddress);
                     broken[5] ^= 1;
                     WriteMemory(r, 0xF0000, broken);
                     // Bytes 0x10 to 0x1E have the layout of a legacy entry point, so with a good
                     // sum that half could pass for one at 0xF0030. Changing offset 0x15 spoils
                     // that reading too.
                     Bytes broken_sm = SmbiosEntry(2, 8, 100, kTableAddress, 5);
                     broken_sm[0x15] ^= 1;  // intermediate checksum only
                     WriteMemory(r, 0xF0020, broken_sm);
                   },
                   "", "", [](auto& i) { ExpectPlain(i, kLeUuid); }});
  cases.push_back({"memory_scan_takes_legacy_entry_points",
                   [](auto& r) {
                     const Bytes table = Table(PlainMachine());
                     CoverBiosArea(r);
                     WriteMemory(r, kTableAddress, table);
                     // The last 16-byte step of the BIOS area; the 15 bytes of a legacy entry
                     // point still end before 0x100000.
                     WriteMemory(
                         r, 0xFFFF0,
                         LegacyEntry(0x20, static_cast<uint16_t>(table.size()), kTableAddress, 5));
                   },
                   "Legacy DMI 2.0 present.\n", "", [](auto& i) { ExpectPlain(i, kBeUuid); }});
  cases.push_back({"sysfs_comes_before_memory",
                   [](auto& r) {
                     Sysfs3(r, Machine(0x01));
                     Memory3(r, 0xF0000, kTableAddress, Machine(0x40));
                   },
                   "", "", Uuid(kLeUuid)});
  cases.push_back({"sysfs_bad_checksum_falls_back_to_memory",
                   [](auto& r) {
                     const Bytes table = Table(Machine(0x40));
                     Bytes entry = Smbios3Entry(3, 0, Size(table), 0);
                     // Only the checksum byte is wrong, so the sysfs pair is turned down without a
                     // message and the scan supplies the machine.
                     entry[5] ^= 1;
                     WriteSysfs(r, entry, table);
                     Memory3(r, 0xF0000, kTableAddress, Machine(0x01));
                   },
                   "", "", Uuid(kLeUuid)});
  // Taken as it stands, minor 31 is above 6 and would give little-endian fields. The stored order
  // expected here shows that the corrected 2.3 is what decides.
  cases.push_back({"version_2_31_reads_as_2_3", [](auto& r) { Sysfs2(r, PlainMachine(), 2, 31); },
                   "", "SMBIOS version fixup (2.31 -> 2.3).\n", Uuid(kBeUuid)});
  cases.push_back({"version_2_33_reads_as_2_3", [](auto& r) { Sysfs2(r, PlainMachine(), 2, 33); },
                   "", "SMBIOS version fixup (2.33 -> 2.3).\n", Uuid(kBeUuid)});
  cases.push_back({"version_2_51_reads_as_2_6", [](auto& r) { Sysfs2(r, PlainMachine(), 2, 51); },
                   "", "SMBIOS version fixup (2.51 -> 2.6).\n", Uuid(kLeUuid)});
  // This case and the next sit on the two sides of the change in UUID byte order.
  cases.push_back({"version_2_5_keeps_the_old_uuid_order",
                   [](auto& r) { Sysfs2(r, PlainMachine(), 2, 5); }, "", "", Uuid(kBeUuid)});
  cases.push_back({"version_2_6_takes_little_endian_fields",
                   [](auto& r) { Sysfs2(r, PlainMachine(), 2, 6); }, "", "", Uuid(kLeUuid)});
  cases.push_back({"entry_length_0x20_is_accepted",
                   [](auto& r) {
                     const Bytes table = Table(PlainMachine());
                     WriteSysfs(r, Smbios3Entry(3, 0, Size(table), 0, 0x20), table);
                   },
                   "", "", Uuid(kLeUuid)});
  cases.push_back(
      {"entry_length_0x21_is_too_large",
       [](auto& r) {
         const Bytes table = Table(PlainMachine());
         Bytes entry = Smbios3Entry(3, 0, Size(table), 0, 0x20);
         // The checksum is not redone, so the length has to be judged first for its message to
         // appear. The reader then turns to memory, finds no image and returns 1.
         entry[6] = 0x21;
         WriteSysfs(r, entry, table);
       },
       "", std::string("Entry point length too large (33 bytes, expected 24).\n") + kNoMemory,
       Empty(), 1});
  cases.push_back(
      {"sm_entry_length_0x21_is_too_large",
       [](auto& r) {
         const Bytes table = Table(PlainMachine());
         Bytes entry = SmbiosEntry(2, 8, static_cast<uint16_t>(table.size()), 0, 5);
         entry.resize(32);
         entry[5] = 0x21;
         WriteSysfs(r, entry, table);
       },
       "", std::string("Entry point length too large (33 bytes, expected 31).\n") + kNoMemory,
       Empty(), 1});
  cases.push_back({"sm3_file_of_23_bytes_is_not_an_entry_point",
                   [](auto& r) {
                     Bytes entry = Smbios3Entry(3, 0, 100, 0);
                     entry.resize(23);
                     WriteSysfs(r, entry, Table(PlainMachine()));
                   },
                   "", kNoMemory, Empty(), 1});
  cases.push_back({"entry_length_beyond_the_bytes_read_is_rejected_silently",
                   [](auto& r) {
                     const Bytes table = Table(PlainMachine());
                     Bytes entry = Smbios3Entry(3, 0, Size(table), 0, 0x20);
                     // The eight bytes dropped are zeros, so the sum over the other 24 still
                     // holds. It is the stated length of 32 against a 24-byte file that rules the
                     // entry point out.
                     entry.resize(24);
                     WriteSysfs(r, entry, table);
                   },
                   "", kNoMemory, Empty(), 1});
  cases.push_back({"short_structure_breaks_the_table",
                   [](auto& r) {
                     std::vector<Structure> structures = PlainMachine();
                     // Type, length and handle take four bytes, so a length of 3 cannot be a whole
                     // header. It sits between system and board: what came before is kept, the
                     // rest is lost.
                     structures.insert(structures.begin() + 2, Structure(2, 3));
                     Sysfs2(r, structures, 2, 8);
                   },
                   "", "Invalid entry length (3). DMI table is broken! Stop.\n\n",
                   [](auto& i) {
                     EXPECT_EQ(i.system.serial, "SN-0042");
                     // The BIOS vendor stands in this field until a board structure replaces it,
                     // and here none was reached.
                     EXPECT_EQ(i.board.manufacturer, "Tarn BIOS");
                     EXPECT_TRUE(i.processors.empty());
                   }});
  cases.push_back({"formatted_area_past_the_table_ends_the_walk",
                   [](auto& r) {
                     std::vector<Structure> structures = PlainMachine();
                     structures.erase(structures.begin() + 3, structures.end());
                     Bytes table = Table(structures);
                     // A processor claiming 0x40 bytes with six left. It is counted as the fourth
                     // structure, after BIOS, system and board, but not collected.
                     table.insert(table.end(), {4, 0x40, 0, 0, 0, 0});
                     WriteSysfs(r, SmbiosEntry(2, 8, static_cast<uint16_t>(table.size()), 0, 5),
                                table);
                   },
                   "", "Wrong DMI structures count: 5 announced, only 4 decoded.\n",
                   [](auto& i) {
                     EXPECT_EQ(i.board.manufacturer, "Tarn Boards");
                     EXPECT_TRUE(i.processors.empty());
                   }});
  cases.push_back({"unterminated_string_set_ends_the_walk_uncollected",
                   [](auto& r) {
                     std::vector<Structure> structures = PlainMachine();
                     // Without the end-of-table structure the processor's strings are the last
                     // bytes. It still counts among the 4 announced, so no mismatch is reported
                     // although it is dropped.
                     structures.pop_back();
                     Bytes table = Table(structures);
                     table.pop_back();  // the processor's string set loses its last NUL
                     WriteSysfs(r, SmbiosEntry(2, 8, static_cast<uint16_t>(table.size()), 0, 4),
                                table);
                   },
                   "", "",
                   [](auto& i) {
                     EXPECT_EQ(i.system.serial, "SN-0042");
                     EXPECT_TRUE(i.processors.empty());
                   }});
  cases.push_back({"fewer_structures_than_announced",
                   [](auto& r) { Sysfs2(r, PlainMachine(), 2, 8, 9); }, "",
                   "Wrong DMI structures count: 9 announced, only 5 decoded.\n", Uuid(kLeUuid)});
  // The walk stops after the 3 structures announced. They take 52 + 72 + 45 = 169 of the 246
  // bytes, and the processor behind them is not collected.
  cases.push_back(
      {"more_structures_than_announced", [](auto& r) { Sysfs2(r, PlainMachine(), 2, 8, 3); }, "",
       "Wrong DMI structures length: " + std::to_string(Table(PlainMachine()).size()) +
           " bytes announced, structures occupy " +
           std::to_string(Table({PlainMachine()[0], PlainMachine()[1], PlainMachine()[2]}).size()) +
           " bytes.\n",
       [](auto& i) { EXPECT_TRUE(i.processors.empty()); }});
  cases.push_back(
      {"table_file_shorter_than_announced",
       [](auto& r) {
         const Bytes table = Table(PlainMachine());
         // Announces 296 bytes where the file holds 246. The reader reports it and goes on with
         // what is there, so the result is 0.
         WriteSysfs(r, SmbiosEntry(2, 8, static_cast<uint16_t>(table.size() + 50), 0, 5), table);
       },
       "",
       "Wrong DMI structures length: " + std::to_string(Table(PlainMachine()).size() + 50) +
           " bytes announced, only " + std::to_string(Table(PlainMachine()).size()) +
           " bytes available.\n",
       Uuid(kLeUuid)});
  cases.push_back({"table_that_cannot_be_read",
                   [](auto& r) {
                     // No DMI file is written. With the entry point accepted the reader does not
                     // turn to memory, and it returns 0 although nothing is collected.
                     WriteFile(r + "sys/firmware/dmi/tables/smbios_entry_point",
                               Smbios3Entry(3, 0, 10, 0));
                   },
                   "", "Failed to read table, sorry.\n", Empty()});
  cases.push_back({"version_above_3_2_gets_a_notice",
                   [](auto& r) { Sysfs3(r, PlainMachine(), 3, 3); },
                   "# SMBIOS implementations newer than version 3.2.0 are not\n"
                   "# fully supported by this reader.\n",
                   "", Uuid(kLeUuid)});
  cases.push_back({"type_34_of_length_16_is_fixed_up",
                   [](auto& r) {
                     std::vector<Structure> structures = PlainMachine();
                     Structure management(34, 16);
                     // Once the length is cut to 11, these bytes become the string "ABCDE", closed
                     // by the two NULs that Encoded appends. The walk then lands on the BIOS
                     // structure.
                     management.Raw(0x0B, {'A', 'B', 'C', 'D', 'E'});
                     structures.insert(structures.begin(), management);
                     Sysfs3(r, structures);
                   },
                   "", "Invalid entry length (16). Fixed up to 11.\n", Uuid(kLeUuid)});
  cases.push_back(
      {"family_names",
       [](auto& r) {
         // Family 0xFE refers to the word at 0x28, which needs a length of 42: at 41 it is out of
         // reach, while 0x100 names ARMv7. For 0xBE the manufacturer decides, in either letter
         // case, and an unknown one gets both names. Lengths 26 and 25 are the two sides of the
         // shortest processor structure collected.
         Sysfs3(r,
                WithProcessors(
                    {Processor(1, 0xFE, "Tarn", 41), Processor(2, 0xFE, "Tarn").Word(0x28, 0x100),
                     Processor(3, 0xBE, "Some Intel part"), Processor(4, 0xBE, "intel corporation"),
                     Processor(5, 0xBE, "AMD"), Processor(6, 0xBE, "Tarn"),
                     Processor(7, 0x30, "Intel"), Processor(8, 0x02, "Tarn", 26),
                     Processor(9, 0x02, "Tarn", 25), Processor(10, 0xFF, "Tarn")}));
       },
       "", "",
       [](auto& i) {
         EXPECT_EQ(FamilyOf(i, 1), "<OUT OF SPEC>");
         EXPECT_EQ(FamilyOf(i, 2), "ARMv7");
         EXPECT_EQ(FamilyOf(i, 3), "Core 2");
         EXPECT_EQ(FamilyOf(i, 4), "Core 2");
         EXPECT_EQ(FamilyOf(i, 5), "K7");
         EXPECT_EQ(FamilyOf(i, 6), "Core 2 or K7");
         EXPECT_EQ(FamilyOf(i, 7), "Alpha");
         EXPECT_EQ(FamilyOf(i, 8), "Unknown");
         EXPECT_EQ(FamilyOf(i, 9), "(none)");
         EXPECT_EQ(FamilyOf(i, 10), "<OUT OF SPEC>");
       }});
  cases.push_back(
      {"version_2_0_names_intel_0x30_pentium_pro",
       [](auto& r) {
         // The same 0x30 from the same maker is Alpha under version 3.0 in the case above, so the
         // version takes part in the choice.
         std::vector<Structure> structures = WithProcessors({Processor(7, 0x30, "Intel")});
         const Bytes table = Table(structures);
         WriteSysfs(r, LegacyEntry(0x20, static_cast<uint16_t>(table.size()), 0, 5), table);
       },
       "Legacy DMI 2.0 present.\n", "", [](auto& i) { EXPECT_EQ(FamilyOf(i, 7), "Pentium Pro"); }});
  cases.push_back(
      {"equal_processor_ids_keep_the_first",
       [](auto& r) {
         // Both have the key "01 00 00 00 00 00 00 11"; the later one must neither replace the
         // first nor add an entry.
         Sysfs3(r, WithProcessors({Processor(1, 0xC6, "First"), Processor(1, 0xC6, "Second")}));
       },
       "", "",
       [](auto& i) {
         ASSERT_EQ(i.processors.size(), 1u);
         EXPECT_EQ(i.processors.begin()->second.manufacturer, "First");
       }});
  cases.push_back({"string_numbers_and_unprintable_bytes",
                   [](auto& r) {
                     std::vector<Structure> structures = PlainMachine();
                     // Number 0 means no string, and 9 is beyond the five strings of the system
                     // structure. In the product name 0xC3 and the tab each become one dot.
                     structures[1].Byte(7, 0).Byte(4, 9);
                     structures[1].strings[1] = "A\xC3\tB";
                     Sysfs3(r, structures);
                   },
                   "", "",
                   [](auto& i) {
                     EXPECT_EQ(i.system.serial, "Not Specified");
                     EXPECT_EQ(i.system.manufacturer, "<BAD INDEX>");
                     EXPECT_EQ(i.system.product_name, "A..B");
                   }});
  cases.push_back({"uuid_of_all_ff_is_not_present",
                   [](auto& r) {
                     std::vector<Structure> structures = PlainMachine();
                     // The words are printed without a line end, and the UUID field stays empty
                     // instead of holding them.
                     structures[1].Raw(8, Bytes(16, 0xFF));
                     Sysfs3(r, structures);
                   },
                   "Not Present", "", Uuid("")});
  cases.push_back({"uuid_of_all_00_is_not_settable",
                   [](auto& r) {
                     std::vector<Structure> structures = PlainMachine();
                     structures[1].Raw(8, Bytes(16, 0x00));
                     Sysfs3(r, structures);
                   },
                   "Not Settable", "", Uuid("")});
  cases.push_back({"no_source_at_all", [](auto&) {}, "", kNoMemory, Empty(), 1});
  return cases;
}

class SmbiosReaderTest : public SystemRootTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(SmbiosReaderTest, reads_the_table_and_writes_exactly_its_messages) {
  const ReaderCase& c = GetParam();
  c.write(root());
  DmiInfo info;
  int result = -1;
  const Captured streams = CaptureStdStreams([&] { result = ReadSmbiosTables(info); });
  const std::string system_root = Base::OsCalls().system_root;
  // The comparisons come after the capture has ended, so their failure messages are not taken for
  // the reader's output.
  EXPECT_EQ(streams.out, Expand(c.out, system_root));
  EXPECT_EQ(streams.err, Expand(c.err, system_root));
  EXPECT_EQ(result, c.result);
  c.check(info);
}

// GoogleTest makes these part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tables, SmbiosReaderTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SmbiosUsable, needs_a_keyed_processor_and_a_uuid_or_serial) {
  DmiInfo info;
  EXPECT_FALSE(IsSmbiosUsable(info));
  info.system.serial = "S";
  EXPECT_FALSE(IsSmbiosUsable(info));
  // A processor under the empty key does not count; the same serial is enough once "A1" is there.
  info.processors[""] = CpuInfo();
  EXPECT_FALSE(IsSmbiosUsable(info));
  info.processors["A1"] = CpuInfo();
  EXPECT_TRUE(IsSmbiosUsable(info));
  // A keyed processor alone is not enough either, and the UUID set next can take the serial's
  // place.
  info.system.serial.clear();
  EXPECT_FALSE(IsSmbiosUsable(info));
  info.system.uuid = "U";
  EXPECT_TRUE(IsSmbiosUsable(info));
}

}  // namespace
}  // namespace smbios_testing
