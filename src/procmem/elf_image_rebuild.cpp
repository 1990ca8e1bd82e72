#include "procmem/elf_image_rebuild.h"

#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/logging/logger.h"
#include "hullapi/hullapi_string.h"
#include "procmem/alloc_mem_process_stream.h"

namespace {

// Reads a T stored at `bytes` + `offset` (no alignment assumed).
template <class T>
T LoadAt(const uint8_t* bytes, uint64_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof(T));
  return value;
}

// The rebuild of one ELF class; Ehdr and Phdr are the <elf.h> layouts of that class, whose
// address fields are 32 bits wide for ELF32, so that the follow-on addresses wrap there.
template <class Ehdr, class Phdr>
class CElfRebuild {
 public:
  using Address = decltype(Phdr::p_vaddr);

  CElfRebuild(const uint8_t* header, IProcessMemory& memory, const ProcessRegion& region)
      : memory_(memory), region_(region) {
    std::memcpy(&header_, header, sizeof(header_));
  }

  ITStream* Run(bool* use_raw_copy) {
    *use_raw_copy = false;
    if (!ReadTable()) {
      *use_raw_copy = true;
      return nullptr;
    }
    if (!FindLoadSegments()) return FallBack(use_raw_copy);
    uint8_t* image = nullptr;
    if (total_ != 0) {
      image = static_cast<uint8_t*>(std::calloc(total_, 1));
      if (image == nullptr) return nullptr;
    }
    if (!PlaceSegments(image)) {
      std::free(image);
      return FallBack(use_raw_copy);
    }
    auto* stream = new (std::nothrow) CAllocMemProcessStream;
    if (stream == nullptr) {
      std::free(image);
      return nullptr;
    }
    stream->SetData(region_.name, image, total_);
    return stream;
  }

 private:
  // Copies the program header table; false (with its line) when it cannot be read. Sets
  // problem_ instead when the table's place or size cannot be trusted.
  bool ReadTable() {
    const uint64_t length = AlignUp8(static_cast<uint64_t>(header_.e_phentsize) * header_.e_phnum);
    uint64_t address = 0;
    if (length > kMaxProgramHeaderTable) {
      problem_ = L"program header table above the cap";
    } else if (static_cast<uint64_t>(header_.e_phnum) * sizeof(Phdr) > length) {
      problem_ = L"program header table too short for its entries";
    } else if (__builtin_add_overflow(region_.start, header_.e_phoff, &address)) {
      problem_ = L"program header table beyond the address space";
    }
    if (problem_ != nullptr) return true;
    table_.assign(length, 0);
    if (!memory_.ReadProcessMemoryWords(address, length, table_.data(), table_.size())) {
      CLogStream<LOG_ERROR>() << L"Read ElfNPhdr Failed" << L"\n";
      return false;
    }
    return true;
  }

  Phdr SourceEntry(size_t index) const { return LoadAt<Phdr>(table_.data(), index * sizeof(Phdr)); }

  // Remembers the PT_LOAD entries and sums their rounded sizes; false with problem_ set
  // when the table was not trusted or the sum passes the cap.
  bool FindLoadSegments() {
    if (problem_ != nullptr) return false;
    for (size_t index = 0; index < header_.e_phnum; ++index) {
      const Phdr entry = SourceEntry(index);
      if (entry.p_type != PT_LOAD) continue;
      const uint64_t length = AlignUp8(static_cast<uint64_t>(entry.p_memsz));
      if (length < entry.p_memsz || __builtin_add_overflow(total_, length, &total_) ||
          total_ > kMaxElfImage) {
        problem_ = L"segments above the image cap";
        return false;
      }
      loads_.push_back(index);
      if (entry.p_vaddr == 0) position_independent_ = true;
    }
    return true;
  }

  // Copies every segment behind the one before and rewrites the later entries of the
  // image's own table; false with problem_ set when that cannot be done within the image.
  bool PlaceSegments(uint8_t* image) {
    uint64_t write_offset = 0;
    Address next_virtual = 0;
    Address next_physical = 0;
    bool first = true;
    for (const size_t index : loads_) {
      const Phdr entry = SourceEntry(index);
      const uint64_t length = AlignUp8(static_cast<uint64_t>(entry.p_memsz));
      uint64_t source = entry.p_vaddr;
      if (position_independent_ && __builtin_add_overflow(region_.start, source, &source)) {
        problem_ = L"segment beyond the address space";
        return false;
      }
      if (!memory_.ReadProcessMemoryWords(source, length, image + write_offset,
                                          total_ - write_offset)) {
        problem_ = L"segment unreadable";
        return false;
      }
      if (first) {
        first = false;
        next_virtual = static_cast<Address>(entry.p_vaddr + length);
        next_physical = static_cast<Address>(entry.p_paddr + entry.p_filesz);
      } else if (!RewriteOwnEntry(image, index, &next_virtual, &next_physical)) {
        problem_ = L"program header entry outside the image";
        return false;
      }
      write_offset += length;
    }
    return true;
  }

  // Stores the follow-on addresses in entry `index` of the table the image's own header
  // names, and moves them on past that entry; false when the entry lies outside the image.
  bool RewriteOwnEntry(uint8_t* image, size_t index, Address* next_virtual,
                       Address* next_physical) const {
    if (total_ < sizeof(Ehdr)) return false;
    const uint64_t table_offset = LoadAt<Ehdr>(image, 0).e_phoff;
    uint64_t entry_offset = 0;
    uint64_t entry_end = 0;
    if (__builtin_add_overflow(table_offset, index * sizeof(Phdr), &entry_offset) ||
        __builtin_add_overflow(entry_offset, sizeof(Phdr), &entry_end) || entry_end > total_) {
      return false;
    }
    Phdr own = LoadAt<Phdr>(image, entry_offset);
    own.p_vaddr = *next_virtual;
    own.p_paddr = *next_physical;
    std::memcpy(image + entry_offset, &own, sizeof(own));
    *next_virtual = static_cast<Address>(own.p_vaddr + own.p_memsz);
    *next_physical = static_cast<Address>(own.p_paddr + own.p_filesz);
    return true;
  }

  ITStream* FallBack(bool* use_raw_copy) const {
    CLogStream<LOG_ERROR>() << L"pid[" << memory_.Pid() << L"] module["
                            << Utf8ToW(region_.name.c_str()) << L"] " << problem_ << L", copied raw"
                            << L"\n";
    *use_raw_copy = true;
    return nullptr;
  }

  IProcessMemory& memory_;
  const ProcessRegion& region_;
  Ehdr header_;
  std::vector<uint8_t> table_;
  std::vector<size_t> loads_;
  uint64_t total_ = 0;
  bool position_independent_ = false;
  const wchar_t* problem_ = nullptr;  // why the image is not rebuilt, for the log line
};

}  // namespace

ITStream* RebuildElfImage(const uint8_t* header, IProcessMemory& memory,
                          const ProcessRegion& region, bool* use_raw_copy) {
  if (header[EI_CLASS] == ELFCLASS32) {
    return CElfRebuild<Elf32_Ehdr, Elf32_Phdr>(header, memory, region).Run(use_raw_copy);
  }
  return CElfRebuild<Elf64_Ehdr, Elf64_Phdr>(header, memory, region).Run(use_raw_copy);
}
