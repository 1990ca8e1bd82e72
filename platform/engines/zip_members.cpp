/*
 * Walks a ZIP archive through libzip, which asks for bytes by a callback that answers from the
 * content source at a position it keeps. The first four bytes are checked before libzip is
 * involved. Each file member is then opened in turn and offered to the visitor with a reader,
 * until the visitor answers false or the entries run out. The callback's context has to outlive
 * the archive made over it.
 */
#include "zip_members.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "code_set_convert.h"

namespace engines {

namespace {

// The libzip source over a content source: libzip reads the archive through it, seeking
// freely.
class ZipSourceContext {
 public:
  explicit ZipSourceContext(ContentSource& source) : source_(source) { zip_error_init(&error_); }
  ~ZipSourceContext() { zip_error_fini(&error_); }
  ZipSourceContext(const ZipSourceContext&) = delete;
  ZipSourceContext& operator=(const ZipSourceContext&) = delete;

  static zip_int64_t Callback(void* context, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    return static_cast<ZipSourceContext*>(context)->Run(data, length, command);
  }

 private:
  zip_int64_t Run(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        position_ = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        const int64_t got = source_.ReadAt(position_, data, length);
        if (got < 0) {
          zip_error_set(&error_, ZIP_ER_READ, EIO);
          return -1;
        }
        // A short read advances only by what came; 0 tells libzip that the data has ended.
        position_ += static_cast<uint64_t>(got);
        return got;
      }
      case ZIP_SOURCE_CLOSE:
      // Nothing to free: the context is a local of WalkZipMembers, and the content source belongs
      // to its caller.
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* status = static_cast<zip_stat_t*>(data);
        zip_stat_init(status);
        status->size = source_.Size();
        // libzip goes by the valid flags; without this one the size would count as unknown.
        status->valid |= ZIP_STAT_SIZE;
        return sizeof(*status);
      }
      case ZIP_SOURCE_ERROR:
        // After a -1 libzip asks here for the reason stored in error_.
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t moved =
            zip_source_seek_compute_offset(position_, source_.Size(), data, length, &error_);
        if (moved < 0) return -1;
        position_ = static_cast<uint64_t>(moved);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(position_);
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  ContentSource& source_;
  uint64_t position_ = 0;
  zip_error_t error_;
};

struct DiscardArchive {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// The second magic is an end record standing first, as in an archive with no entries. Content with
// anything ahead of the first header, such as a self-extracting program, does not pass.
bool StartsLikeZip(ContentSource& source) {
  char magic[4];
  return source.ReadAt(0, magic, sizeof(magic)) == sizeof(magic) &&
         (std::memcmp(magic, "PK\x03\x04", 4) == 0 || std::memcmp(magic, "PK\x05\x06", 4) == 0);
}

// Visits one member; answers the visitor's answer.
bool VisitMember(zip_t* archive, zip_uint64_t index, const MemberVisitor& visit) {
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(archive, index, 0),
                                                         zip_fclose);
  // The reader refers to the local file, so it may be called only during the visit.
  const BlockReader read = [&file](uint8_t* buffer, size_t capacity) -> int64_t {
    return file == nullptr ? -1 : zip_fread(file.get(), buffer, capacity);
  };
  return visit(ZipMemberName(archive, index), read);
}

}  // namespace

ZipWalk WalkZipMembers(ContentSource& source, const MemberVisitor& visit) {
  if (!StartsLikeZip(source)) return ZipWalk::kNotArchive;
  // Declared before the archive so that it is destroyed after it: discarding the archive can still
  // call back into the context.
  ZipSourceContext context(source);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* zip_source =
      zip_source_function_create(&ZipSourceContext::Callback, &context, &error);
  if (zip_source == nullptr) {
    zip_error_fini(&error);
    return ZipWalk::kNotArchive;
  }
  std::unique_ptr<zip_t, DiscardArchive> archive(
      zip_open_from_source(zip_source, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (archive == nullptr) {
    zip_source_free(zip_source);  // an archive that did not open leaves the source to us
    return ZipWalk::kNotArchive;
  }
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    const auto member = static_cast<zip_uint64_t>(index);
    if (IsZipDirectory(archive.get(), member)) continue;
    if (!VisitMember(archive.get(), member, visit)) return ZipWalk::kEnded;
  }
  return ZipWalk::kComplete;
}

std::wstring ZipMemberName(zip_t* archive, zip_uint64_t index) {
  const char* name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
  std::wstring wide;
  if (name == nullptr || !standin::Utf8ToWide(name, &wide)) {
    // The index counts from 0 and includes directories: a third entry without a usable name
    // becomes "member#2".
    wide = L"member#" + std::to_wstring(index);
  }
  return wide;
}

bool IsZipDirectory(zip_t* archive, zip_uint64_t index) {
  const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
  const size_t length = name == nullptr ? 0 : std::strlen(name);
  // For example, "docs/" has length 5 and '/' at index 4. A missing or empty name counts as a
  // file.
  return length > 0 && name[length - 1] == '/';
}

}  // namespace engines
