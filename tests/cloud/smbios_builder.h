// Builds SMBIOS tables for tests: structures by type, the three kinds of entry point with
// their checksums right, and the three places a reader finds them (the sysfs pair, a sparse
// memory image, the layout of a table dump).
#ifndef TESTS_CLOUD_SMBIOS_BUILDER_H_
#define TESTS_CLOUD_SMBIOS_BUILDER_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace smbios_testing {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
inline void Put32(Bytes& bytes, size_t at, uint32_t value) {
  Put16(bytes, at, static_cast<uint16_t>(value));
  Put16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}
inline void Put64(Bytes& bytes, size_t at, uint64_t value) {
  Put32(bytes, at, static_cast<uint32_t>(value));
  Put32(bytes, at + 4, static_cast<uint32_t>(value >> 32));
}

// One structure: the formatted area of `length` bytes (type, length and handle written,
// the rest zero until set), then its strings.
struct Structure {
  Bytes area;
  std::vector<std::string> strings;

  Structure(uint8_t type, uint8_t length, uint16_t handle = 0) : area(length) {
    area[0] = type;
    area[1] = length;
    if (length >= 4) Put16(area, 2, handle);
  }
  Structure& Byte(size_t at, uint8_t value) {
    area[at] = value;
    return *this;
  }
  Structure& Word(size_t at, uint16_t value) {
    Put16(area, at, value);
    return *this;
  }
  Structure& Raw(size_t at, const Bytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) area[at + i] = bytes[i];
    return *this;
  }
  // Adds a string and stores its number at `at`.
  Structure& String(size_t at, const std::string& text) {
    strings.push_back(text);
    area[at] = static_cast<uint8_t>(strings.size());
    return *this;
  }
  Bytes Encoded() const {
    Bytes bytes = area;
    for (const std::string& text : strings) {
      bytes.insert(bytes.end(), text.begin(), text.end());
      bytes.push_back(0);
    }
    if (strings.empty()) bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
  }
};

inline Bytes Table(const std::vector<Structure>& structures) {
  Bytes table;
  for (const Structure& structure : structures) {
    Bytes bytes = structure.Encoded();
    table.insert(table.end(), bytes.begin(), bytes.end());
  }
  return table;
}

// The end-of-table structure.
inline Structure EndOfTable() { return Structure(127, 4, 0xFEFF); }

inline void FixChecksum(Bytes& bytes, size_t from, size_t count, size_t checksum_at) {
  bytes[checksum_at] = 0;
  uint8_t sum = 0;
  for (size_t i = from; i < from + count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  bytes[checksum_at] = static_cast<uint8_t>(0x100 - sum);
}

// A 64-bit entry point of `length` bytes (24 usually, up to 32).
inline Bytes Smbios3Entry(uint8_t major, uint8_t minor, uint32_t table_size, uint64_t address,
                          uint8_t length = 0x18) {
  Bytes entry(length < 24 ? 24 : length);
  for (int i = 0; i < 5; ++i) entry[i] = static_cast<uint8_t>("_SM3_"[i]);
  entry[6] = length;
  entry[7] = major;
  entry[8] = minor;
  entry[0x0A] = 1;
  Put32(entry, 0x0C, table_size);
  Put64(entry, 0x10, address);
  FixChecksum(entry, 0, length, 5);
  return entry;
}

// A 32-bit entry point (31 bytes).
inline Bytes SmbiosEntry(uint8_t major, uint8_t minor, uint16_t table_length, uint32_t address,
                         uint16_t count) {
  Bytes entry(0x1F);
  for (int i = 0; i < 4; ++i) entry[i] = static_cast<uint8_t>("_SM_"[i]);
  entry[5] = 0x1F;
  entry[6] = major;
  entry[7] = minor;
  for (int i = 0; i < 5; ++i) entry[0x10 + i] = static_cast<uint8_t>("_DMI_"[i]);
  Put16(entry, 0x16, table_length);
  Put32(entry, 0x18, address);
  Put16(entry, 0x1C, count);
  entry[0x1E] = static_cast<uint8_t>(major << 4 | minor);
  FixChecksum(entry, 0x10, 15, 0x15);
  FixChecksum(entry, 0, 0x1F, 4);
  return entry;
}

// A legacy entry point (15 bytes); `bcd` is the revision, 0x20 for 2.0.
inline Bytes LegacyEntry(uint8_t bcd, uint16_t table_length, uint32_t address, uint16_t count) {
  Bytes entry(15);
  for (int i = 0; i < 5; ++i) entry[i] = static_cast<uint8_t>("_DMI_"[i]);
  Put16(entry, 6, table_length);
  Put32(entry, 8, address);
  Put16(entry, 0x0C, count);
  entry[0x0E] = bcd;
  FixChecksum(entry, 0, 15, 5);
  return entry;
}

// Redoes both checksums of a 32-bit entry point after a field changed.
inline void FixSmbiosChecksums(Bytes& entry) {
  FixChecksum(entry, 0x10, 15, 0x15);
  FixChecksum(entry, 0, entry[5], 4);
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}
inline void WriteText(const std::string& path, const std::string& text) {
  WriteFile(path, Bytes(text.begin(), text.end()));
}

// The sysfs pair under `root` (ending in '/').
inline void WriteSysfs(const std::string& root, const Bytes& entry, const Bytes& table) {
  WriteFile(root + "sys/firmware/dmi/tables/smbios_entry_point", entry);
  WriteFile(root + "sys/firmware/dmi/tables/DMI", table);
}

// Places `bytes` at `address` of the sparse memory image "dev/mem" under `root`, which
// grows as needed.
inline void WriteMemory(const std::string& root, uint64_t address, const Bytes& bytes) {
  std::filesystem::create_directories(root + "dev");
  const int fd = open((root + "dev/mem").c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return;
  if (pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(address)) < 0) {
  }
  close(fd);
}
// Makes the image at least cover the whole BIOS area.
inline void CoverBiosArea(const std::string& root) {
  std::filesystem::create_directories(root + "dev");
  const std::string path = root + "dev/mem";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return;
  struct stat status {};
  if (fstat(fd, &status) == 0 && status.st_size < 0x100000) {
    if (ftruncate(fd, 0x100000) != 0) {
    }
  }
  close(fd);
}

// The layout of a table dump: the entry point at offset 0 with its table address set to
// 32 and its checksums redone, the table from offset 32.
inline Bytes DumpLayout(Bytes entry, const Bytes& table) {
  if (entry[0] == '_' && entry[1] == 'S' && entry[2] == 'M' && entry[3] == '3') {
    Put64(entry, 0x10, 32);
    FixChecksum(entry, 0, entry[6], 5);
  } else if (entry[0] == '_' && entry[1] == 'S' && entry[2] == 'M') {
    Put32(entry, 0x18, 32);
    FixSmbiosChecksums(entry);
  } else {
    Put32(entry, 8, 32);
    FixChecksum(entry, 0, 15, 5);
  }
  Bytes dump(32, 0);
  for (size_t i = 0; i < entry.size() && i < 32; ++i) dump[i] = entry[i];
  dump.insert(dump.end(), table.begin(), table.end());
  return dump;
}

// A plain machine: BIOS, system (with UUID and family), board and one processor.
inline std::vector<Structure> PlainMachine(uint8_t uuid_first = 0x01) {
  Structure bios(0, 0x18);
  bios.String(4, "Tarn BIOS").String(5, "1.2.3").String(8, "01/02/2024");
  Structure system(1, 0x1B);
  system.String(4, "Tarn Systems").String(5, "Model T").String(6, "v1").String(7, "SN-0042");
  for (int i = 0; i < 16; ++i) system.Byte(8 + i, static_cast<uint8_t>(uuid_first + i));
  system.String(0x1A, "Tarn Family");
  Structure board(2, 0x0F);
  board.String(4, "Tarn Boards").String(5, "TB-1").String(6, "rev A").String(7, "BSN-7");
  Structure cpu(4, 0x2A);
  cpu.String(4, "CPU0").Byte(5, 0).Byte(6, 0xC6).String(7, "GenuineIntel");
  cpu.Raw(8, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8}).String(0x10, "Core i7 9");
  return {bios, system, board, cpu, EndOfTable()};
}

}  // namespace smbios_testing

#endif  // TESTS_CLOUD_SMBIOS_BUILDER_H_
