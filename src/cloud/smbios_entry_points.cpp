// Where the reader looks for the SMBIOS table, and how it takes each kind of entry point.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cloud/smbios_internal.h"
#include "cloud/smbios_reader.h"
#include "cloud/system_path.h"

namespace smbios {

namespace {

constexpr size_t kEntryPointBytes = 32;
constexpr uint64_t kBiosArea = 0xF0000;
constexpr size_t kBiosAreaBytes = 0x10000;
constexpr uint8_t kLongestEntryPoint = 0x20;

bool Begins(const uint8_t* bytes, const char* anchor) {
  return memcmp(bytes, anchor, strlen(anchor)) == 0;
}

// The entry point length byte's verdict: too long (with a message), longer than the bytes
// read (silently), or a failing checksum over that many bytes all reject it.
bool EntryLengthOk(const uint8_t* entry, uint8_t length, size_t available, unsigned expected) {
  if (length > kLongestEntryPoint) {
    fprintf(stderr, "Entry point length too large (%u bytes, expected %u).\n", length, expected);
    return false;
  }
  // The bound is tested first, so the checksum never runs past the bytes at hand.
  return length <= available && ChecksumOk(entry, length);
}

// The sysfs copies: true when an entry point there was accepted.
bool ReadSysfsTables(DmiInfo& info) {
  size_t length = kEntryPointBytes;
  uint8_t* entry =
      ReadFileChunk(0, length, SystemPath("/sys/firmware/dmi/tables/smbios_entry_point"));
  if (entry == nullptr) return false;
  const std::string table = SystemPath("/sys/firmware/dmi/tables/DMI");
  bool accepted = false;
  // By now length holds the bytes actually read. The minimums 24, 31 and 15 cover each decoder's
  // fixed fields, so a truncated file is refused before its anchor is compared.
  if (length >= 24 && Begins(entry, "_SM3_")) {
    accepted = DecodeSmbios3EntryPoint(entry, length, table, kFromFile, info);
  } else if (length >= 31 && Begins(entry, "_SM_")) {
    accepted = DecodeSmbiosEntryPoint(entry, length, table, kFromFile, info);
  } else if (length >= 15 && Begins(entry, "_DMI_")) {
    accepted = DecodeLegacyDmiEntryPoint(entry, length, table, kFromFile, info);
  }
  free(entry);
  return accepted;
}

// The memory scan of the BIOS area: every "_SM3_" first, then "_SM_" and "_DMI_".
int ScanBiosArea(DmiInfo& info) {
  const std::string& device = State().memory_device;
  uint8_t* area = ReadPhysicalMemory(kBiosArea, kBiosAreaBytes, device);
  // Answers 1 only when the memory cannot be read; a scan without a match still answers 0.
  if (area == nullptr) return 1;
  bool found = false;
  // Entry points start on 16-byte boundaries. The last offset, 0xFFE0, leaves 32 bytes, room for
  // the longest one accepted.
  for (size_t offset = 0; !found && offset <= 0xFFE0; offset += 16) {
    if (Begins(area + offset, "_SM3_"))
      found = DecodeSmbios3EntryPoint(area + offset, kBiosAreaBytes - offset, device, 0, info);
  }
  // The bound is 0xFFF0 here because the 15-byte legacy form fits in the last 16 bytes. A rejected
  // "_SM_" entry gets a second chance: its inner "_DMI_" part lies 16 bytes on, at the next step.
  for (size_t offset = 0; !found && offset <= 0xFFF0; offset += 16) {
    if (Begins(area + offset, "_SM_") && offset <= 0xFFE0) {
      found = DecodeSmbiosEntryPoint(area + offset, kBiosAreaBytes - offset, device, 0, info);
    } else if (Begins(area + offset, "_DMI_")) {
      found = DecodeLegacyDmiEntryPoint(area + offset, kBiosAreaBytes - offset, device, 0, info);
    }
  }
  free(area);
  return 0;
}

}  // namespace

bool ChecksumOk(const uint8_t* bytes, size_t count) {
  // Bytes add up modulo 256 and must cancel out: 0xF0 + 0x10 gives 0.
  uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  return sum == 0;
}

bool DecodeSmbios3EntryPoint(const uint8_t* entry, size_t available, const std::string& path,
                             uint32_t flags, DmiInfo& info) {
  if (!EntryLengthOk(entry, entry[0x06], available, 24)) return false;
  // Three bytes become one comparable number: 3, 2, 0 gives 0x030200.
  const uint32_t version = entry[0x07] << 16 | entry[0x08] << 8 | entry[0x09];
  // This form carries no structure count, so 0 is passed and kStopAtEnd added.
  ReadStructureTable(QWord(entry + 0x10), DWord(entry + 0x0C), 0, version, path, flags | kStopAtEnd,
                     info);
  return true;
}

bool DecodeSmbiosEntryPoint(const uint8_t* entry, size_t available, const std::string& path,
                            uint32_t flags, DmiInfo& info) {
  if (!EntryLengthOk(entry, entry[0x05], available, 31)) return false;
  if (!Begins(entry + 0x10, "_DMI_") || !ChecksumOk(entry + 0x10, 15)) return false;
  uint16_t version = static_cast<uint16_t>(entry[0x06] << 8 | entry[0x07]);
  // Versions some firmware announces wrongly.
  if (version == 0x021F || version == 0x0221) {
    fprintf(stderr, "SMBIOS version fixup (2.%d -> 2.%d).\n", version & 0xFF, 3);
    version = 0x0203;
  } else if (version == 0x0233) {
    fprintf(stderr, "SMBIOS version fixup (2.%d -> 2.%d).\n", 51, 6);
    version = 0x0206;
  }
  // Shifting by 8 leaves a zero third byte, matching the layout of the "_SM3_" form: 0x0208
  // becomes 0x020800.
  ReadStructureTable(DWord(entry + 0x18), Word(entry + 0x16), Word(entry + 0x1C),
                     static_cast<uint32_t>(version) << 8, path, flags, info);
  return true;
}

// No length byte is consulted: the form is a fixed 15 bytes, which callers ensure are present. The
// version byte holds major and minor in its two halves, so 0x24 means 2.4.
bool DecodeLegacyDmiEntryPoint(const uint8_t* entry, size_t, const std::string& path,
                               uint32_t flags, DmiInfo& info) {
  if (!ChecksumOk(entry, 15)) return false;
  const unsigned major = entry[0x0E] >> 4;
  const unsigned minor = entry[0x0E] & 0x0F;
  printf("Legacy DMI %u.%u present.\n", major, minor);
  ReadStructureTable(DWord(entry + 0x08), Word(entry + 0x06), Word(entry + 0x0C),
                     major << 16 | minor << 8, path, flags, info);
  return true;
}

// Answers 0 with address set, -1 when neither systab file opens, and -2 when one opens but names
// no entry point. The first matching line wins, whichever of the two keys it has.
int FindEfiSmbiosAddress(uint64_t& address) {
  std::string name = SystemPath("/sys/firmware/efi/systab");
  FILE* file = fopen(name.c_str(), "re");
  if (file == nullptr) {
    name = SystemPath("/proc/efi/systab");
    file = fopen(name.c_str(), "re");
  }
  if (file == nullptr) return -1;
  char line[63];  // at most 62 characters at a time
  const char* key = nullptr;
  while (key == nullptr && fgets(line, sizeof line, file) != nullptr) {
    char* value = strchr(line, '=');
    if (value == nullptr) continue;
    *value++ = '\0';
    if (strcmp(line, "SMBIOS3") == 0 || strcmp(line, "SMBIOS") == 0) {
      address = strtoull(value, nullptr, 0);
      key = strcmp(line, "SMBIOS3") == 0 ? "SMBIOS3" : "SMBIOS";
    }
  }
  if (fclose(file) != 0) perror(name.c_str());
  if (key == nullptr) {
    fprintf(stderr, "%s: SMBIOS entry point missing\n", name.c_str());
    return -2;
  }
  printf("# %s entry point at 0x%08llx\n", key, static_cast<unsigned long long>(address));
  return 0;
}

void ReadStructureTable(uint64_t address, uint32_t length, uint16_t count, uint32_t version,
                        const std::string& path, uint32_t flags, DmiInfo& info) {
  if (version > 0x030200) {
    printf(
        "# SMBIOS implementations newer than version 3.2.0 are not\n"
        "# fully supported by this reader.\n");
  }
  uint8_t* table = nullptr;
  // The file holds the table alone, so it is read from offset 0 and address is unused.
  if (flags & kFromFile) {
    size_t read = length;
    table = ReadFileChunk(0, read, path);
    if (table != nullptr) {
      // A short read is reported only with a count: without one, the announced length is just an
      // upper limit. Either way, the walk gets the length really read.
      if (count != 0 && read != length) {
        fprintf(stderr,
                "Wrong DMI structures length: %u bytes announced, only %lu bytes available.\n",
                length, static_cast<unsigned long>(read));
      }
      length = static_cast<uint32_t>(read);
    }
  } else {
    table = ReadPhysicalMemory(address, length, State().memory_device);
  }
  if (table == nullptr) {
    fprintf(stderr, "Failed to read table, sorry.\n");
    return;
  }
  WalkStructureTable(table, length, count, static_cast<uint16_t>(version >> 8), flags, info);
  free(table);
}

// One state for the whole process, created on first use. Nothing here locks its fields, so reads
// must not overlap; CMidProvider's lock serialises those it starts.
ReaderState& State() {
  static ReaderState state;
  return state;
}

}  // namespace smbios

// Tries the sources in order: the sysfs copies, the address in the EFI systab, then the BIOS area
// scan. A systab without an SMBIOS entry ends the search with 1. An answer of 0 does not prove
// that info was filled; GetMid judges that with IsSmbiosUsable.
int ReadSmbiosTables(DmiInfo& info) {
  using namespace smbios;
  State().memory_device = SystemPath("/dev/mem");
  State().quiet = false;
  if (ReadSysfsTables(info)) return 0;
  uint64_t address = 0;
  switch (FindEfiSmbiosAddress(address)) {
    case -2:
      return 1;
    case 0: {
      uint8_t* entry = ReadPhysicalMemory(address, kEntryPointBytes, State().memory_device);
      if (entry == nullptr) return 1;
      if (Begins(entry, "_SM3_")) {
        DecodeSmbios3EntryPoint(entry, kEntryPointBytes, State().memory_device, 0, info);
      } else if (Begins(entry, "_SM_")) {
        DecodeSmbiosEntryPoint(entry, kEntryPointBytes, State().memory_device, 0, info);
      }
      free(entry);
      return 0;
    }
    default:
      return ScanBiosArea(info);
  }
}

// Needs at least one non-empty processor id, and a system uuid or serial. An entry under an empty
// key does not count, so the map's size alone proves nothing.
bool IsSmbiosUsable(const DmiInfo& info) {
  bool keyed = false;
  for (const auto& processor : info.processors) keyed = keyed || !processor.first.empty();
  return keyed && (!info.system.uuid.empty() || !info.system.serial.empty());
}
