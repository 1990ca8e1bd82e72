// Private copies of the texts that the C result records hold.
#ifndef API_RECORD_STRING_H_
#define API_RECORD_STRING_H_

// Stores in *destination a NUL-terminated copy of `text` from RecordMemory, which the
// record's Free gives back; an empty (or null) text stores null, never "". False only
// when no memory could be had (*destination is then null).
bool CopyRecordString(char** destination, const char* text);

#endif  // API_RECORD_STRING_H_
