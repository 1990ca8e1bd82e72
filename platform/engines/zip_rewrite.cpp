#include "zip_rewrite.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "content_matcher.h"
#include "handle_target.h"
#include "zip_members.h"

namespace engines {

namespace {

struct DiscardArchive {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FreeSource {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// The member's whole content; false when it cannot be read or is too large.
bool ReadMember(zip_t* archive, zip_uint64_t index, std::string* bytes) {
  zip_stat_t status;
  if (zip_stat_index(archive, index, 0, &status) != 0 || (status.valid & ZIP_STAT_SIZE) == 0 ||
      status.size > kMaxHandledFileBytes) {
    return false;
  }
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(archive, index, 0),
                                                         zip_fclose);
  if (file == nullptr) return false;
  bytes->resize(status.size);
  zip_uint64_t done = 0;
  while (done < status.size) {
    const zip_int64_t got = zip_fread(file.get(), &(*bytes)[done], status.size - done);
    if (got <= 0) return false;
    done += static_cast<zip_uint64_t>(got);
  }
  return true;
}

// What zip_close left in `source`.
bool ReadSource(zip_source_t* source, std::string* bytes) {
  if (zip_source_open(source) != 0) return false;
  bool read = zip_source_seek(source, 0, SEEK_END) == 0;
  const zip_int64_t size = read ? zip_source_tell(source) : -1;
  read = size >= 0 && zip_source_seek(source, 0, SEEK_SET) == 0;
  if (read) {
    bytes->resize(static_cast<size_t>(size));
    read =
        size == 0 || zip_source_read(source, &(*bytes)[0], static_cast<zip_uint64_t>(size)) == size;
  }
  zip_source_close(source);
  return read;
}

// A buffer source over a malloc'd copy of `bytes`, which libzip frees; null when none can
// be made.
zip_source_t* NewOwnedSource(zip_t* archive, const std::string& bytes) {
  void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, bytes.data(), bytes.size());
  zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
  if (source == nullptr) std::free(copy);
  return source;
}

}  // namespace

ZipRewrite RewriteZip(const std::string& bytes, const SignatureSet& signatures,
                      const ScanControl& control) {
  ZipRewrite rewrite;
  if (bytes.compare(0, 4, "PK\x03\x04") != 0 && bytes.compare(0, 4, "PK\x05\x06") != 0) {
    return rewrite;
  }
  zip_error_t error;
  zip_error_init(&error);
  // libzip takes a copy of its own, from malloc: once the archive is rewritten, its buffer
  // source may free the fragments it was made over.
  void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
  if (copy == nullptr) {
    zip_error_fini(&error);
    rewrite.is_archive = true;
    rewrite.failed = true;
    return rewrite;
  }
  std::memcpy(copy, bytes.data(), bytes.size());
  std::unique_ptr<zip_source_t, FreeSource> source(
      zip_source_buffer_create(copy, bytes.size(), 1, &error));
  if (source == nullptr) {
    std::free(copy);
    zip_error_fini(&error);
    return rewrite;
  }
  // The source outlives the archive: the rewritten bytes are read back from it.
  zip_source_keep(source.get());
  std::unique_ptr<zip_t, DiscardArchive> archive(zip_open_from_source(source.get(), 0, &error));
  zip_error_fini(&error);
  if (archive == nullptr) {
    zip_source_free(source.get());  // the reference the failed open did not take
    return rewrite;
  }
  rewrite.is_archive = true;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t entry = 0; entry < count; ++entry) {
    const auto index = static_cast<zip_uint64_t>(entry);
    if (IsZipDirectory(archive.get(), index)) continue;
    std::string member;
    if (!ReadMember(archive.get(), index, &member)) {
      rewrite.failed = true;
      ++rewrite.members_left;
      continue;
    }
    const MatchResult match = MatchBytes(signatures, member, control);
    if (match.outcome != MatchOutcome::kDetected) {
      ++rewrite.members_left;
      continue;
    }
    MemberHandling handling{ZipMemberName(archive.get(), index), match.virus_name, kMemberCured};
    std::string repaired = CutRepairablePatterns(signatures, member);
    if (repaired != member &&
        MatchBytes(signatures, repaired, control).outcome == MatchOutcome::kClean) {
      zip_source_t* replacement = NewOwnedSource(archive.get(), repaired);
      if (replacement == nullptr || zip_file_replace(archive.get(), index, replacement, 0) != 0) {
        if (replacement != nullptr) zip_source_free(replacement);
        handling.ret = kMemberFailed;
      }
      ++rewrite.members_left;
    } else if (control.only_repair) {
      handling.ret = kMemberOnlyRepair;
      ++rewrite.members_left;
    } else if (zip_delete(archive.get(), index) != 0) {
      handling.ret = kMemberFailed;
      ++rewrite.members_left;
    }
    rewrite.infected.push_back(std::move(handling));
  }
  // An archive left empty is deleted, not rewritten: libzip would close it by removing
  // its source, which leaves no bytes to read back.
  if (rewrite.infected.empty() || rewrite.members_left == 0) return rewrite;
  if (zip_close(archive.get()) != 0) {
    rewrite.failed = true;
    return rewrite;
  }
  archive.release();  // closed: zip_close freed it
  if (!ReadSource(source.get(), &rewrite.bytes)) rewrite.failed = true;
  return rewrite;
}

}  // namespace engines
