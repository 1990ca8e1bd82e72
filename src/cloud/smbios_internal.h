// The SMBIOS reader's own pieces: the process-wide reader state, the table flags and the
// steps ReadSmbiosTables is made of. Only the reader's files and its tests include this.
#ifndef CLOUD_SMBIOS_INTERNAL_H_
#define CLOUD_SMBIOS_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "cloud/dmi_info.h"

namespace smbios {

// Flags passed with a table.
constexpr uint32_t kFromFile = 1;   // the table is a file read from offset 0
constexpr uint32_t kStopAtEnd = 2;  // the walk stops after the end-of-table structure (127)

// Makers of the vendor-specific structures that the reader prints.
enum class VendorClass { kNone, kAcer, kHp, kHpe, kIbm, kLenovo };

// Process-wide, unguarded (see smbios_reader.h).
struct ReaderState {
  std::string memory_device;                // reset to the memory device's path at every read
  bool quiet = false;                       // set when a table proves broken: no closing checks
  VendorClass vendor = VendorClass::kNone;  // survives from one read to the next
  int hp_nic_counter = 1;                   // numbers NICs of HP type 233 lacking their own number
};
ReaderState& State();

// One structure of a table: its header bytes and the length of its formatted area. The
// string set that follows is known to end inside the table.
struct Structure {
  uint8_t* data;
  uint8_t length;
};

// Entry points: `entry` holds `available` bytes (at least the anchor's minimum). True when
// the entry point was accepted: its table was read and walked, or the read failed with a
// message. An entry point length beyond `available` is rejected silently.
bool DecodeSmbios3EntryPoint(const uint8_t* entry, size_t available, const std::string& path,
                             uint32_t flags, DmiInfo& info);
bool DecodeSmbiosEntryPoint(const uint8_t* entry, size_t available, const std::string& path,
                            uint32_t flags, DmiInfo& info);
bool DecodeLegacyDmiEntryPoint(const uint8_t* entry, size_t available, const std::string& path,
                               uint32_t flags, DmiInfo& info);

// 0 with `address` filled, -1 without an EFI system table file, -2 for a file without an
// SMBIOS line.
int FindEfiSmbiosAddress(uint64_t& address);

// `version` is major * 65536 + minor * 256 + revision; `count` 0 when not announced.
void ReadStructureTable(uint64_t address, uint32_t length, uint16_t count, uint32_t version,
                        const std::string& path, uint32_t flags, DmiInfo& info);
// `version` is major * 256 + minor. The table bytes may be changed in place (strings).
void WalkStructureTable(uint8_t* table, uint32_t length, uint16_t count, uint16_t version,
                        uint32_t flags, DmiInfo& info);
void CollectSmbiosRecord(const Structure& structure, uint16_t version, DmiInfo& info);

// "Not Specified" for 0, "<BAD INDEX>" past the string set; otherwise the string, with
// every byte that is not printable ASCII replaced by '.' in place.
const char* GetStructureString(const Structure& structure, uint8_t number);
// The UUID text; empty, with "Not Present" or "Not Settable" on standard output, for
// all-0xFF and all-0x00 bytes.
std::string FormatSystemUuid(const uint8_t* bytes, uint16_t version);
std::string FormatProcessorId(const uint8_t* bytes);
const char* GetProcessorFamilyName(const Structure& processor, uint16_t version);
void FixupType34Length(Structure& structure);
void SetOemVendor(const char* manufacturer);
void DecodeOemStructure(const Structure& structure);

// Reads: a new malloc'ed buffer, or null after a message. ReadFileChunk cuts `length` to
// the bytes between `offset` and the end of the file.
uint8_t* ReadFileChunk(uint64_t offset, size_t& length, const std::string& path);
uint8_t* ReadPhysicalMemory(uint64_t address, size_t length, const std::string& device);
int ReadFully(int descriptor, uint8_t* buffer, size_t length, const char* name);

bool ChecksumOk(const uint8_t* bytes, size_t count);

// Little-endian fields.
inline uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t DWord(const uint8_t* p) {
  return Word(p) | static_cast<uint32_t>(Word(p + 2)) << 16;
}
inline uint64_t QWord(const uint8_t* p) {
  return DWord(p) | static_cast<uint64_t>(DWord(p + 4)) << 32;
}

}  // namespace smbios

#endif  // CLOUD_SMBIOS_INTERNAL_H_
