// The walk over a structure table and what it collects from each structure.
#include <cstdio>
#include <cstring>

#include "cloud/smbios_internal.h"

namespace smbios {

namespace {

bool Printable(uint8_t byte) { return byte >= 0x20 && byte < 0x7F; }

// The offset just past the string set of the structure at `start` whose formatted area
// ends at `strings`, or 0 when its double NUL does not lie inside the table.
uint32_t EndOfStrings(const uint8_t* table, uint32_t length, uint32_t strings) {
  // Both NULs must lie below `length`. A structure without strings has them right at `strings`,
  // which gives `strings` + 2.
  for (uint32_t at = strings; at + 1 < length; ++at) {
    if (table[at] == 0 && table[at + 1] == 0) return at + 2;
  }
  return 0;
}

}  // namespace

// Steps from structure to structure by formatted length plus string set. A `count` of 0 leaves the
// table length, or the end-of-table structure under kStopAtEnd, to end the walk.
void WalkStructureTable(uint8_t* table, uint32_t length, uint16_t count, uint16_t version,
                        uint32_t flags, DmiInfo& info) {
  uint32_t at = 0;
  int decoded = 0;
  while ((count == 0 || decoded < count) && at + 4 <= length) {
    Structure structure{table + at, table[at + 1]};
    const uint8_t type = table[at];
    // The type and length bytes belong to a 4-byte header, so a smaller length cannot be a real
    // structure and gives no way to find the next one.
    if (structure.length < 4) {
      fprintf(stderr, "Invalid entry length (%u). DMI table is broken! Stop.\n\n",
              structure.length);
      State().quiet = true;
      break;
    }
    // Counted before the bounds test, so a structure cut off by the table's end still counts as
    // decoded.
    ++decoded;
    // A formatted area or string set that runs past the table ends the walk at the
    // table's end, before the structure is collected.
    const uint32_t next =
        at + structure.length < length ? EndOfStrings(table, length, at + structure.length) : 0;
    if (next == 0) {
      at = length;
      break;
    }
    // The vendor is set as soon as the system structure is met, ahead of the OEM structures that
    // come later in the table.
    if (type == 1 && structure.length >= 5)
      SetOemVendor(GetStructureString(structure, table[at + 4]));
    // `next` was already computed from the announced length, so shortening the structure here does
    // not move the walk.
    if (type == 34) FixupType34Length(structure);
    CollectSmbiosRecord(structure, version, info);
    at = next;
    // `at` has already moved on, so the end structure's own bytes count as occupied in the closing
    // check.
    if ((flags & kStopAtEnd) && type == 127) break;
  }
  if (State().quiet) return;
  if (count != 0 && decoded != count) {
    fprintf(stderr, "Wrong DMI structures count: %d announced, only %d decoded.\n", count, decoded);
  }
  if (at > length || (count != 0 && at < length)) {
    fprintf(stderr,
            "Wrong DMI structures length: %u bytes announced, structures occupy %lu bytes.\n",
            length, static_cast<unsigned long>(at));
  }
}

// Relies on the walk having found the double NUL inside the table. The result points into the
// table buffer and lives no longer than it.
const char* GetStructureString(const Structure& structure, uint8_t number) {
  if (number == 0) return "Not Specified";
  char* string = reinterpret_cast<char*>(structure.data + structure.length);
  // An empty string marks the end of the set. With "Acme", "X1" stored, number 2 skips 5 bytes to
  // "X1", and number 3 stops on the final NUL and is a bad index.
  while (number > 1 && *string != '\0') {
    string += strlen(string) + 1;
    --number;
  }
  if (*string == '\0') return "<BAD INDEX>";
  for (char* byte = string; *byte != '\0'; ++byte) {
    if (!Printable(static_cast<uint8_t>(*byte))) *byte = '.';
  }
  return string;
}

std::string FormatSystemUuid(const uint8_t* bytes, uint16_t version) {
  bool all_ff = true, all_00 = true;
  for (int i = 0; i < 16; ++i) {
    all_ff = all_ff && bytes[i] == 0xFF;
    all_00 = all_00 && bytes[i] == 0x00;
  }
  if (all_ff || all_00) {
    printf(all_ff ? "Not Present" : "Not Settable");
    return std::string();
  }
  // From 2.6 on the first three fields are little-endian.
  static const int kOldOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  static const int kNewOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  // Bytes 33 22 11 00 55 44 77 66 print as 00112233-4455-6677 from 2.6 on, and as
  // 33221100-5544-7766 before.
  const int* order = version >= 0x0206 ? kNewOrder : kOldOrder;
  // 32 hex digits, 4 hyphens and the closing NUL.
  char text[37];
  snprintf(text, sizeof text,
           "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[order[0]],
           bytes[order[1]], bytes[order[2]], bytes[order[3]], bytes[order[4]], bytes[order[5]],
           bytes[order[6]], bytes[order[7]], bytes[order[8]], bytes[order[9]], bytes[order[10]],
           bytes[order[11]], bytes[order[12]], bytes[order[13]], bytes[order[14]],
           bytes[order[15]]);
  return text;
}

// Prints the 8 bytes in stored order: 16 digits, 7 spaces and the NUL fill the 24 characters.
// CollectSmbiosRecord uses the text as the processor's key.
std::string FormatProcessorId(const uint8_t* bytes) {
  char text[24];
  snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X %02X %02X", bytes[0], bytes[1],
           bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
  return text;
}

void FixupType34Length(Structure& structure) {
  if (structure.length != 16) return;
  // Five printable bytes here are taken as the start of the string set, so the formatted area
  // really ends at 11. None of them is NUL, so the walk's search from offset 16 still finds the
  // right end.
  for (int i = 0x0B; i <= 0x0F; ++i) {
    if (!Printable(structure.data[i])) return;
  }
  fprintf(stderr, "Invalid entry length (%u). Fixed up to %u.\n", 16u, 11u);
  structure.length = 11;
}

// Each case first checks that the formatted area reaches the fields it reads; a structure that is
// too short is skipped and leaves `info` as it was.
void CollectSmbiosRecord(const Structure& s, uint16_t version, DmiInfo& info) {
  const uint8_t* d = s.data;
  auto string = [&s](int offset) { return GetStructureString(s, s.data[offset]); };
  switch (d[0]) {
    case 0:
      if (s.length < 18) return;
      info.board.manufacturer = string(0x04);
      info.board.version = string(0x05);
      info.board.bios_date = string(0x08);
      return;
    case 1:
      if (s.length < 8) return;
      info.system.manufacturer = string(0x04);
      info.system.product_name = string(0x05);
      info.system.version = string(0x06);
      info.system.serial = string(0x07);
      // The UUID fills offsets 8 to 23, and the family string number sits at offset 26, hence the
      // separate length tests for older, shorter structures.
      if (s.length >= 25) info.system.uuid = FormatSystemUuid(d + 0x08, version);
      if (s.length >= 27) info.system.machine_family = string(0x1A);
      return;
    case 2:
      if (s.length < 8) return;
      // Type 0 writes the board manufacturer and version too, so whichever structure comes later
      // in the table decides them.
      info.board.manufacturer = string(0x04);
      info.board.product_name = string(0x05);
      info.board.version = string(0x06);
      info.board.serial_number = string(0x07);
      return;
    case 4: {
      if (s.length < 26) return;
      std::string id = FormatProcessorId(d + 0x08);
      // Processors reporting the same id share one entry, filled from the first of them.
      if (info.processors.count(id) != 0) return;
      CpuInfo& cpu = info.processors[id];
      cpu.type = string(0x05);  // the type byte is used as a string number
      cpu.family = GetProcessorFamilyName(s, version);
      cpu.manufacturer = string(0x07);
      cpu.cpuid = id;
      cpu.version = string(0x10);
      return;
    }
    default:
      // Types 126 and 127 are left out and collect nothing.
      if ((d[0] >= 44 && d[0] <= 125) || d[0] >= 128) DecodeOemStructure(s);
      return;
  }
}

}  // namespace smbios
