// Writes cabinets of uncompressed ("stored") members byte by byte, so that a test can give
// members names and attributes that no cab tool would write.
#ifndef TESTS_UPDATE_STORED_CAB_H_
#define TESTS_UPDATE_STORED_CAB_H_

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct CabMember {
  std::string name;  // raw bytes, as stored
  std::string content;
  uint16_t attributes = 0;
};

inline void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// One cabinet with one stored folder holding `members` in order, dated 2020-06-15 12:30:10.
inline std::string StoredCab(const std::vector<CabMember>& members) {
  std::string data;
  for (const CabMember& member : members) data += member.content;
  std::string files;
  uint32_t offset = 0;
  for (const CabMember& member : members) {
    PutLe(files, static_cast<uint32_t>(member.content.size()), 4);
    PutLe(files, offset, 4);
    PutLe(files, 0, 2);                                     // folder 0
    PutLe(files, ((2020 - 1980) << 9) | (6 << 5) | 15, 2);  // date
    PutLe(files, (12 << 11) | (30 << 5) | (10 / 2), 2);     // time
    PutLe(files, member.attributes, 2);
    files += member.name;
    files += '\0';
    offset += static_cast<uint32_t>(member.content.size());
  }
  std::string blocks;
  uint16_t block_count = 0;
  for (size_t at = 0; at < data.size(); at += 32768, ++block_count) {
    const std::string block = data.substr(at, 32768);
    PutLe(blocks, 0, 4);  // no checksum
    PutLe(blocks, static_cast<uint32_t>(block.size()), 2);
    PutLe(blocks, static_cast<uint32_t>(block.size()), 2);
    blocks += block;
  }
  const uint32_t header_size = 36;
  const uint32_t folder_size = 8;
  const uint32_t files_offset = header_size + folder_size;
  const uint32_t data_offset = files_offset + static_cast<uint32_t>(files.size());
  const uint32_t total = data_offset + static_cast<uint32_t>(blocks.size());
  std::string cab = "MSCF";
  PutLe(cab, 0, 4);
  PutLe(cab, total, 4);
  PutLe(cab, 0, 4);
  PutLe(cab, files_offset, 4);
  PutLe(cab, 0, 4);
  cab += '\x03';
  cab += '\x01';
  PutLe(cab, 1, 2);  // folders
  PutLe(cab, static_cast<uint32_t>(members.size()), 2);
  PutLe(cab, 0, 2);  // flags
  PutLe(cab, 0, 2);  // set id
  PutLe(cab, 0, 2);  // cabinet index
  PutLe(cab, data_offset, 4);
  PutLe(cab, block_count, 2);
  PutLe(cab, 0, 2);  // stored
  return cab + files + blocks;
}

}  // namespace testing_support

#endif  // TESTS_UPDATE_STORED_CAB_H_
