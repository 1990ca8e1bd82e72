/* A host built against the installed SDK only: its header and its package files. It
 * creates the scan engine, is answered before Init, initialises it from the installed
 * configuration (which finds the base libraries beside the installed library), scans the
 * EICAR test file it writes into its scratch folder and releases the engine. Exits 0 when
 * every answer is as expected. */
#include <jzsdk/jzsdk.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

static const char kEicar[] =
    "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
static const char kEicarMd5[] = "44d88612fea8a8f36de82e1278abb02f";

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
  char sample[4096];
  FILE* file;

  if (argc != 3) {
    fprintf(stderr, "usage: host <configuration file> <scratch folder>\n");
    return 2;
  }
  snprintf(sample, sizeof sample, "%s/eicar.com", argv[2]);
  file = fopen(sample, "wb");
  if (file == NULL || fputs(kEicar, file) == EOF || fclose(file) != 0) {
    fprintf(stderr, "installed host: cannot write %s\n", sample);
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
  Check(code == 0, "Init brings the base library and the engines up");
  record = SyncScanFileA(sample, NULL);
  Check(record != NULL, "a record of the scan");
  if (record != NULL) {
    Check(record->errorCode == JZ_STATUS_SUCCESS, "the scan succeeds");
    Check(record->detected == 1 && record->virusName != NULL, "the test file is detected");
    Check(record->fileMd5 != NULL && strcmp(record->fileMd5, kEicarMd5) == 0, "its MD5");
    record->Free(record);
  }
  Release(&engine);
  return failures == 0 ? 0 : 1;
}
