/* The host header compiles on its own as strict C99. */
#include "jzsdk/jzsdk.h"

int jzsdk_header_check_c(ScanResultRecord* record) {
  static const JzInterfaceId kEngine = JZ_IID_SCAN_ENGINE;
  return (int)kEngine.data1 +
         (record != NULL ? (int)ScanResultRecordSubResults(record)[0]->status : 0);
}
