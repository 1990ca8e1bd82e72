// The C result record that hands a result object to the host.
#ifndef API_SCAN_RESULT_RECORD_H_
#define API_SCAN_RESULT_RECORD_H_

#include "jzsdk/jzsdk.h"

// A record with copies of the result's texts, its flags and codes, one sub-record per
// sub-result (a null entry for one that could not be built) and the result itself.
// Takes `result` over in every case: on success the record owns it, and when the record
// cannot be built the result is released and null is answered. Null for a null result.
ScanResultRecord* CreateScanResultRecord(IJzResult* result);
// The record's Free: frees the texts, releases the result with its sub-results, frees
// the sub-records and the block; nothing for null.
void FreeScanResultRecord(ScanResultRecord* record);
// The record's GetProperty: the result's stored bytes for `name`, valid until the record
// is freed; null for a null record or an unknown name.
const char* ScanResultRecordGetProperty(ScanResultRecord* record, const char* name);

#endif  // API_SCAN_RESULT_RECORD_H_
