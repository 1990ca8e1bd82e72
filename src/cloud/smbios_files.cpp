// File and physical-memory reads of the SMBIOS reader, with its messages on failure.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cloud/smbios_internal.h"

namespace smbios {

// Adds up short reads until `length` bytes are in; a zero-byte read before that ends the loop and
// counts as failure. `name` only labels the messages.
int ReadFully(int descriptor, uint8_t* buffer, size_t length, const char* name) {
  size_t done = 0;
  ssize_t got = 0;
  do {
    got = read(descriptor, buffer + done, length - done);
    if (got < 0) {
      // In a do-while, `continue` goes to the loop condition; `got` is -1 there, so the
      // interrupted read is repeated with `done` unchanged.
      if (errno == EINTR) continue;
      perror(name);
      return -1;
    }
    done += static_cast<size_t>(got);
  } while (done != length && got != 0);
  if (done != length) {
    fprintf(stderr, "%s: Unexpected end of file\n", name);
    return -1;
  }
  return 0;
}

// A missing file gives null without a message. On success `length` is the number of bytes in the
// buffer, which the caller must free.
uint8_t* ReadFileChunk(uint64_t offset, size_t& length, const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    if (errno != ENOENT) perror(path.c_str());
    return nullptr;
  }
  uint8_t* buffer = nullptr;
  struct stat status {};
  bool readable = true;
  // If fstat fails, the requested length stands and ReadFully reports a file that turns out
  // shorter.
  if (fstat(descriptor, &status) == 0) {
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    // Rejecting offsets at or past the end keeps `size - offset` above zero: 200 bytes asked for
    // at offset 32 of a 100-byte file become 68.
    if (offset >= size) {
      fprintf(stderr, "%s: Can't read data beyond EOF\n", path.c_str());
      readable = false;
    } else if (length > size - offset) {
      length = static_cast<size_t>(size - offset);
    }
  }
  if (readable) {
    buffer = static_cast<uint8_t*>(malloc(length));
    if (buffer == nullptr) {
      perror("malloc");
    } else if (lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) == -1) {
      fprintf(stderr, "%s: ", path.c_str());
      perror("lseek");
      free(buffer);
      buffer = nullptr;
    } else if (ReadFully(descriptor, buffer, length, path.c_str()) != 0) {
      free(buffer);
      buffer = nullptr;
    }
  }
  if (close(descriptor) == -1) perror(path.c_str());
  return buffer;
}

namespace {

// Copies the range out of a read-only shared mapping of its pages; false when the pages
// cannot be mapped or unmapped.
bool CopyMapped(int descriptor, uint64_t address, size_t length, uint8_t* buffer,
                const std::string& device, bool* mapped) {
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  // mmap takes only page-aligned file offsets, so the mapping starts `lead` bytes early. With
  // 4096-byte pages, address 0xF1234 gives lead 0x234 and a mapping from 0xF1000.
  const uint64_t lead = address % page;
  void* map = mmap(nullptr, lead + length, PROT_READ, MAP_SHARED, descriptor,
                   static_cast<off_t>(address - lead));
  *mapped = map != MAP_FAILED;
  if (!*mapped) return false;
  memcpy(buffer, static_cast<uint8_t*>(map) + lead, length);
  // `*mapped` stays true here, so ReadPhysicalMemory fails the read instead of trying ReadFully.
  if (munmap(map, lead + length) == -1) {
    fprintf(stderr, "%s: ", device.c_str());
    perror("munmap");
    return false;
  }
  return true;
}

}  // namespace

uint8_t* ReadPhysicalMemory(uint64_t address, size_t length, const std::string& device) {
  const int descriptor = open(device.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    perror(device.c_str());
    return nullptr;
  }
  uint8_t* buffer = nullptr;
  bool read = false;
  struct stat status {};
  // The file test comes before the allocation, so a regular file standing in for the
  // device never makes the reader allocate what a table address past its end announces.
  if (fstat(descriptor, &status) == -1) {
    fprintf(stderr, "%s: ", device.c_str());
    perror("stat");
  } else if (S_ISREG(status.st_mode) && (address > static_cast<uint64_t>(status.st_size) ||
                                         length > status.st_size - address)) {
    // Testing the address first keeps the subtraction from wrapping: in a file of 0x1000 bytes,
    // address 0xF00 leaves room for 0x100 bytes.
    fprintf(stderr, "mmap: Can't map beyond end of file %s\n", device.c_str());
  } else if ((buffer = static_cast<uint8_t*>(malloc(length))) == nullptr) {
    perror("malloc");
  } else {
    bool mapped = false;
    read = CopyMapped(descriptor, address, length, buffer, device, &mapped);
    // Only a refused mapping leads to this second way: plain reads from the same address into the
    // same buffer.
    if (!mapped) {
      if (lseek(descriptor, static_cast<off_t>(address), SEEK_SET) == -1) {
        fprintf(stderr, "%s: ", device.c_str());
        perror("lseek");
      } else {
        read = ReadFully(descriptor, buffer, length, device.c_str()) == 0;
      }
    }
  }
  if (close(descriptor) == -1) perror(device.c_str());
  // `buffer` is still null when the failure came before the allocation; free accepts that.
  if (!read) {
    free(buffer);
    return nullptr;
  }
  return buffer;
}

}  // namespace smbios
