// ELF modules made by the tests, and the image the rebuild must make of them.
#ifndef TESTS_PROCMEM_CRAFTED_ELF_H_
#define TESTS_PROCMEM_CRAFTED_ELF_H_

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace procmem_test {

// One program header entry.
struct SegmentSpec {
  uint32_t type;
  uint64_t vaddr;
  uint64_t paddr;
  uint64_t filesz;
  uint64_t memsz;
};

// How the header describes its table; zero fields take the honest values.
struct TableSpec {
  uint64_t phoff = 0;
  uint16_t phentsize = 0;
  uint16_t phnum = 0;
};

inline uint64_t RoundUp8(uint64_t x) { return (x + 7) & ~uint64_t{7}; }

// `size` bytes of a pattern that differs from one 8-byte word to the next.
inline std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 251) & 0xFF);
  return bytes;
}

// A module of `size` pattern bytes with an ELF header of the class of Ehdr at 0 and the
// entries right behind it (or where `table` says).
template <class Ehdr, class Phdr>
std::string BuildElf(const std::vector<SegmentSpec>& entries, size_t size, TableSpec table = {}) {
  std::string bytes = Pattern(size);
  Ehdr header = {};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = sizeof(Ehdr) == sizeof(Elf64_Ehdr) ? ELFCLASS64 : ELFCLASS32;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_phoff = table.phoff != 0 ? table.phoff : sizeof(Ehdr);
  header.e_phentsize = table.phentsize != 0 ? table.phentsize : sizeof(Phdr);
  header.e_phnum = table.phnum != 0 ? table.phnum : static_cast<uint16_t>(entries.size());
  std::memcpy(bytes.data(), &header, sizeof(header));
  for (size_t i = 0; i < entries.size(); ++i) {
    Phdr entry = {};
    entry.p_type = entries[i].type;
    entry.p_vaddr = static_cast<decltype(entry.p_vaddr)>(entries[i].vaddr);
    entry.p_paddr = static_cast<decltype(entry.p_paddr)>(entries[i].paddr);
    entry.p_filesz = static_cast<decltype(entry.p_filesz)>(entries[i].filesz);
    entry.p_memsz = static_cast<decltype(entry.p_memsz)>(entries[i].memsz);
    const size_t at = sizeof(Ehdr) + i * sizeof(Phdr);
    if (at + sizeof(Phdr) <= bytes.size()) std::memcpy(bytes.data() + at, &entry, sizeof(entry));
  }
  return bytes;
}

// The image of a position-independent module whose bytes (from its load address on) are
// `memory`: its PT_LOAD segments end to end, each at its rounded size, and in the image's
// table (behind the header, in the first segment) every later PT_LOAD entry moved on to
// follow the one before: p_vaddr behind the first segment's rounded end, then behind each
// entry's p_memsz; p_paddr behind each entry's p_filesz.
template <class Ehdr, class Phdr>
std::string ExpectedImage(const std::string& memory, const std::vector<SegmentSpec>& entries) {
  using Address = decltype(Phdr::p_vaddr);
  std::string image;
  Address next_virtual = 0;
  Address next_physical = 0;
  bool first = true;
  for (size_t i = 0; i < entries.size(); ++i) {
    const SegmentSpec& entry = entries[i];
    if (entry.type != PT_LOAD) continue;
    const size_t at = image.size();
    image += memory.substr(entry.vaddr, RoundUp8(entry.memsz));
    image.resize(at + RoundUp8(entry.memsz), '\0');
    if (first) {
      first = false;
      next_virtual = static_cast<Address>(entry.vaddr + RoundUp8(entry.memsz));
      next_physical = static_cast<Address>(entry.paddr + entry.filesz);
      continue;
    }
    Phdr own;
    char* place = image.data() + sizeof(Ehdr) + i * sizeof(Phdr);
    std::memcpy(&own, place, sizeof(own));
    own.p_vaddr = next_virtual;
    own.p_paddr = next_physical;
    std::memcpy(place, &own, sizeof(own));
    next_virtual = static_cast<Address>(next_virtual + entry.memsz);
    next_physical = static_cast<Address>(next_physical + entry.filesz);
  }
  return image;
}

// The entries of the modules the tests map: a PIE whose first segment holds the header
// and table, a note between the loads, a load whose size is not a multiple of 8, and a
// third load.
inline std::vector<SegmentSpec> ThreeLoadModule() {
  return {{PT_LOAD, 0x0, 0x0, 0x1000, 0x1000},
          {PT_NOTE, 0x400, 0x400, 0x20, 0x20},
          {PT_LOAD, 0x1000, 0x1000, 0x7F0, 0x803},
          {PT_LOAD, 0x2000, 0x2000, 0x100, 0x180}};
}
inline constexpr size_t kThreeLoadModuleSize = 0x3000;

}  // namespace procmem_test

#endif  // TESTS_PROCMEM_CRAFTED_ELF_H_
