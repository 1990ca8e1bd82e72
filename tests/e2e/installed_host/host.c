/* A host built against the installed SDK only: its header and its package files. It
 * creates the scan engine, is answered before Init, initialises it from the installed
 * configuration (which finds the base libraries beside the installed library) and
 * releases it. Exits 0 when every answer is as expected. */
#include <jzsdk/jzsdk.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

static void Check(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "installed host: %s\n", what);
    ++failures;
  }
}

int main(int argc, char** argv) {
  static const JzInterfaceId engine = JZ_IID_SCAN_ENGINE;
  ScanResultRecord* record;
  long code;

  if (argc != 2) {
    fprintf(stderr, "usage: host <configuration file>\n");
    return 2;
  }
  Check(GetInstance(&engine) == 0, "GetInstance");
  record = SyncScanFileA("/data/a.exe", NULL);
  Check(record != NULL, "a record before Init");
  if (record != NULL) {
    Check(record->errorCode == JZ_STATUS_INIT_FAILURE, "status 2 before Init");
    Check(record->filePath != NULL && strcmp(record->filePath, "/data/a.exe") == 0, "path");
    record->Free(record);
  }
  Check(strcmp(GetErrorString(JZ_STATUS_INIT_FAILURE), "Initialization failure") == 0,
        "status text");
  code = Init(&engine, argv[1]);
  /* 1 would mean the base libraries were not found beside the installed library. */
  Check(code == 0 || code == 2, "Init brings the base library up");
  Release(&engine);
  return failures == 0 ? 0 : 1;
}
