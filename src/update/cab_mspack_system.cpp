/*
 * Gives libmspack its file, memory and copy operations on top of the C library. Open wraps a FILE
 * in a StdioFile and passes it out as an opaque mspack_file; the other file operations cast it
 * back, and Close frees it. The functions reach the library through one static table and keep
 * nothing between calls except what the handle holds.
 */
#include "update/cab_mspack_system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The handle behind libmspack's opaque mspack_file.
struct StdioFile {
  FILE* stream;
  const char* name;  // as passed to open; not copied
  // Open sets this to true. With false, Close would leave the stream open and Read, Seek and Tell
  // would refuse the handle.
  bool regular;
};

StdioFile* AsFile(mspack_file* file) { return reinterpret_cast<StdioFile*>(file); }

mspack_file* Open(mspack_system*, const char* name, int mode) {
  const char* fmode = nullptr;
  switch (mode) {
    case MSPACK_SYS_OPEN_READ:
      fmode = "rb";
      break;
    case MSPACK_SYS_OPEN_WRITE:
      fmode = "wb";
      break;
    // Update needs an existing file and keeps its content, whereas "wb" above creates or empties
    // it.
    case MSPACK_SYS_OPEN_UPDATE:
      fmode = "r+b";
      break;
    case MSPACK_SYS_OPEN_APPEND:
      fmode = "ab";
      break;
    default:
      return nullptr;
  }
  // The record is made before the stream is opened, so running out of memory leaves no open stream
  // behind; a failed fopen deletes the record again.
  auto* file = new (std::nothrow) StdioFile{nullptr, name, true};
  if (file == nullptr) return nullptr;
  file->stream = std::fopen(name, fmode);
  if (file->stream == nullptr) {
    delete file;
    return nullptr;
  }
  return reinterpret_cast<mspack_file*>(file);
}

void Close(mspack_file* handle) {
  StdioFile* file = AsFile(handle);
  if (file == nullptr) return;
  if (file->regular) std::fclose(file->stream);
  delete file;
}

int Read(mspack_file* handle, void* buffer, int bytes) {
  StdioFile* file = AsFile(handle);
  if (file == nullptr || !file->regular || buffer == nullptr || bytes < 0) return -1;
  const size_t count = std::fread(buffer, 1, static_cast<size_t>(bytes), file->stream);
  // Reaching the end of the file is not an error: asking for 4096 bytes with 10 left returns 10,
  // and the next call returns 0. Only a stream error gives -1.
  return std::ferror(file->stream) ? -1 : static_cast<int>(count);
}

int Write(mspack_file* handle, void* buffer, int bytes) {
  StdioFile* file = AsFile(handle);
  if (file == nullptr || buffer == nullptr || bytes < 0) return -1;
  const size_t count = std::fwrite(buffer, 1, static_cast<size_t>(bytes), file->stream);
  return std::ferror(file->stream) ? -1 : static_cast<int>(count);
}

int Seek(mspack_file* handle, off_t offset, int mode) {
  StdioFile* file = AsFile(handle);
  if (file == nullptr || !file->regular) return -1;
  int whence;
  switch (mode) {
    case MSPACK_SYS_SEEK_START:
      whence = SEEK_SET;
      break;
    case MSPACK_SYS_SEEK_CUR:
      whence = SEEK_CUR;
      break;
    case MSPACK_SYS_SEEK_END:
      whence = SEEK_END;
      break;
    default:
      return -1;
  }
  return fseeko(file->stream, offset, whence);
}

off_t Tell(mspack_file* handle) {
  StdioFile* file = AsFile(handle);
  // An unusable handle answers 0, not -1 as in Read and Seek.
  if (file == nullptr || !file->regular) return 0;
  return ftello(file->stream);
}

// libmspack's messages go nowhere.
void Message(mspack_file*, const char*, ...) {}

void* Alloc(mspack_system*, size_t bytes) { return std::malloc(bytes); }

void Free(void* pointer) { std::free(pointer); }

void Copy(void* source, void* destination, size_t bytes) {
  // The library passes the source first and memcpy takes the destination first, hence the swap.
  // The two areas must not overlap.
  std::memcpy(destination, source, bytes);
}

// The entries are matched by position, so their order must stay that of the mspack_system members.
mspack_system stdio_system = {&Open,    &Close, &Read, &Write, &Seek,  &Tell,
                              &Message, &Alloc, &Free, &Copy,  nullptr};

}  // namespace

mspack_system* StdioMspackSystem() { return &stdio_system; }
