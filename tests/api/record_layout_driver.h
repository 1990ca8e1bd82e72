/* The C++ side of record_layout_check: builds a record through the library. */
#ifndef TESTS_API_RECORD_LAYOUT_DRIVER_H_
#define TESTS_API_RECORD_LAYOUT_DRIVER_H_

#include "jzsdk/jzsdk.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Brings the base library up and answers the record of the sample result of
 * sample_result.h with the one member "inner.exe"; NULL when either step fails. */
ScanResultRecord* BuildSampleRecord(void);
/* Takes the base library down again, after the record was freed. */
void EndSample(void);

#ifdef __cplusplus
}
#endif

#endif /* TESTS_API_RECORD_LAYOUT_DRIVER_H_ */
