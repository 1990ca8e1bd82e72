// Fuzz target: arbitrary bytes scanned as a memory buffer through SyncScanMem, by both
// engines of the sample profile: the file-type query, the hashes, the local engine's
// signature search and its walk of ZIP members, the cloud engine's verdicts, the result
// record with its member records.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_scan_engine.h"
#include "jzsdk/jzsdk.h"

namespace {

// Where the text lengths go, so that reading the texts is not optimised away.
volatile size_t text_bytes = 0;

// Reads every text and member record the record holds, so a bad pointer shows here.
void ReadRecord(ScanResultRecord* record) {
  for (const char* text :
       {record->filePath, record->fileMd5, record->fileSha1, record->virusName, record->mainName})
    if (text != nullptr) text_bytes = text_bytes + std::strlen(text);
  SubResultRecord** members = ScanResultRecordSubResults(record);
  for (uint32_t i = 0; i < record->subCount; ++i) {
    if (members[i] == nullptr) continue;
    for (const char* text : {members[i]->fileName, members[i]->virusName, members[i]->mainName})
      if (text != nullptr) text_bytes = text_bytes + std::strlen(text);
  }
  record->GetProperty(record, "jz_file_type");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (fuzzing::StartScanEngine(), true);
  (void)started;
  if (ScanResultRecord* record = SyncScanMem(data, static_cast<unsigned>(size), nullptr)) {
    ReadRecord(record);
    record->Free(record);
  }
  return 0;
}
