// The C record of one container member, built inside a ScanResultRecord.
#ifndef API_SUB_RESULT_RECORD_H_
#define API_SUB_RESULT_RECORD_H_

#include "jzsdk/jzsdk.h"

// A record with copies of the member's texts, its status and `sub` itself, which stays
// owned by its parent result; null for a null sub or when memory runs out (then nothing
// is left allocated).
SubResultRecord* CreateSubResultRecord(IJzSubResult* sub);
// Frees the texts and the block, not the sub-result; nothing for null.
void FreeSubResultRecord(SubResultRecord* record);
// The record's GetProperty: null for a null record, else the sub-result's answer (null).
const char* SubResultRecordGetProperty(SubResultRecord* record, const char* name);

#endif  // API_SUB_RESULT_RECORD_H_
