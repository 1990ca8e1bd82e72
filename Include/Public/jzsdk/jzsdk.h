/*
 * libjzsdk: malware scanning and handling of files, memory buffers and running
 * processes. The one header a host includes; it compiles as C99 and as C++.
 *
 * A host creates the process-wide scan engine object (GetInstance with
 * JZ_IID_SCAN_ENGINE), initialises it with the path of its INI configuration (Init),
 * scans through the Sync and ASync functions and finally releases the object (Release).
 * Every scan answers with a ScanResultRecord that the host owns and frees through
 * the record's Free function. Texts are UTF-8; wide texts are 32-bit wchar_t (UTF-32).
 * The functions may be called from any thread, except that Release of an object must
 * not overlap other calls on it.
 */
#ifndef JZSDK_JZSDK_H_
#define JZSDK_JZSDK_H_

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#if defined(JZSDK_BUILDING_LIBRARY)
#define JZSDK_API __attribute__((visibility("default")))
#else
#define JZSDK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Interface ids: 16 bytes in GUID layout, compared bytewise. */
typedef struct JzInterfaceId {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
} JzInterfaceId;

/* The scan engine object (two ids select the same object). */
#define JZ_IID_SCAN_ENGINE \
  {0x9ED5BA6D, 0xA5FF, 0x4B30, {0x8D, 0xC0, 0x58, 0x24, 0x10, 0xF2, 0xDB, 0x7A}}
#define JZ_IID_SCAN_ENGINE_EX \
  {0x263CEB63, 0x8123, 0x4267, {0xB3, 0xAD, 0x78, 0xAD, 0xF7, 0x73, 0x27, 0x50}}
/* The handling object (two ids select the same object). */
#define JZ_IID_HANDLE \
  {0x23D5DA7B, 0x84CE, 0x4801, {0xB7, 0xB9, 0x9A, 0x2C, 0xB8, 0x70, 0x8B, 0x6A}}
#define JZ_IID_HANDLE_EX \
  {0xBB29EB3F, 0x74F4, 0x4DFE, {0xB3, 0xE5, 0x4C, 0x51, 0x27, 0x79, 0x51, 0xF8}}
/* The file-type recognition object. */
#define JZ_IID_FILE_RECOGNITION \
  {0xC0598FE1, 0x26B2, 0x46F5, {0xB9, 0xFA, 0xF6, 0xCB, 0xDF, 0x87, 0xEE, 0xCB}}

/* Status codes carried in records; GetErrorString turns them into texts. */
enum JzStatus {
  JZ_STATUS_SUCCESS = 0,                    /* "success" */
  JZ_STATUS_FAILED = 1,                     /* "failed" */
  JZ_STATUS_INIT_FAILURE = 2,               /* "Initialization failure": object not initialised */
  JZ_STATUS_NOT_IMPLEMENTED = 3,            /* "Method not implemented" */
  JZ_STATUS_OUT_OF_MEMORY = 4,              /* "Insufficient memory" */
  JZ_STATUS_USER_STOPPED = 5,               /* "user stop scanning": control state 2 */
  JZ_STATUS_USER_DROPPED = 6,               /* "user drop this scan": SDK event 2 answered 1 */
  JZ_STATUS_NOT_HANDLED = 0x500,            /* "Sample is not handled" */
  JZ_STATUS_HANDLE_SUCCESS = 0x501,         /* "Handle Success" */
  JZ_STATUS_HANDLE_FAILED = 0x502,          /* "Handle Failed" */
  JZ_STATUS_SAFE_NO_HANDLE = 0x503,         /* "Sample is safe,No required to handle" */
  JZ_STATUS_NO_SCAN_RESULT = 0x504,         /* "ScanResult is null" */
  JZ_STATUS_SUB_HANDLE_SUCCESS = 0x601,     /* "SubItem handle success" */
  JZ_STATUS_SUB_HANDLE_FAILED = 0x602,      /* "SubItem handle Failed" */
  JZ_STATUS_SUB_DELETE_FAILED = 0x603,      /* "Delete SubItem failed" */
  JZ_STATUS_COMPOUND_UNSUPPORTED = 0x604,   /* "Compound not support" */
  JZ_STATUS_SUB_OPEN_WRITE_FAILED = 0x605,  /* "SubItem handle Open With Write Failed" */
  JZ_STATUS_ONLY_REPAIR = 0x606             /* "Can't Delete Sample With Only Repair Config" */
};

/* Result of one member of a container; owned by its parent record. 48 bytes. */
typedef struct SubResultRecord {
  char* fileName;  /* member name, or NULL when empty */
  char* virusName; /* or NULL */
  char* mainName;  /* or NULL */
  void* subResult; /* the library's sub-result object */
  long status;     /* member status, refreshed by handling */
  const char* (*GetProperty)(struct SubResultRecord* record, const char* name);
} SubResultRecord;

/* Result of one scanned or handled item, owned by the host until it calls Free. The
 * record is one block of (12 + subCount) x 8 bytes: these 96 bytes, then subCount
 * pointers to SubResultRecord (ScanResultRecordSubResults); the layout is fixed. */
typedef struct ScanResultRecord {
  int32_t success;  /* 1 when errorCode is 0 */
  int32_t detected; /* 1 when a threat was detected */
  /* UTF-8 path; "Mem" for a scanned buffer, "mem" for a buffer refused before scanning;
   * NULL when empty */
  /* A path holds the bytes of the file's name, which need not be UTF-8: filePath gives
   * them back as they were. A W caller writes each byte 0x80-0xFF of such a name that is
   * not part of a valid UTF-8 sequence as the wide character U+DC80 + (byte - 0x80), the
   * byte 0xE9 as U+DCE9; every other character as itself. */
  char* filePath;
  char* fileMd5;    /* lower-case hexadecimal, or NULL */
  char* fileSha1;   /* lower-case hexadecimal, or NULL */
  char* virusName;  /* or NULL */
  char* mainName;   /* or NULL */
  void* result;     /* the library's result object, owned by the record */
  uint32_t scannerId;
  uint32_t subCount;
  long handleStatus; /* refreshed by handling */
  long errorCode;    /* a JzStatus */
  /* Raw bytes of a named property ("jz_file_type": 4-byte int), valid until Free; or NULL. */
  const char* (*GetProperty)(struct ScanResultRecord* record, const char* name);
  /* Frees the record, its texts, sub-records and result object. */
  void (*Free)(struct ScanResultRecord* record);
} ScanResultRecord;

/* The record's subCount sub-records; an entry is NULL when it could not be built. */
static inline SubResultRecord** ScanResultRecordSubResults(ScanResultRecord* record) {
  return (SubResultRecord**)(record + 1);
}

/* Request record of SyncScanStream / ASyncScanStream. 24 bytes. */
enum JzScanKind {
  JZ_SCAN_PATH = 0,   /* target: UTF-8 path */
  JZ_SCAN_BUFFER = 1, /* target: buffer, length: its bytes (below 4 GiB) */
  JZ_SCAN_STREAM = 2, /* not implemented */
  JZ_SCAN_PROCESS = 3 /* target: the process id */
};
typedef struct IJzScanInfo {
  uint32_t kind; /* a JzScanKind */
  uint32_t reserved;
  union {
    const char* path;
    const void* buffer;
    uint64_t pid;
  } target;
  uint64_t length;
} IJzScanInfo;

/* Completion callback of the ASync functions: called exactly once per request, on a
 * library thread, with a record the callback then owns (NULL when none could be built).
 * `user` is the value the request carried. */
typedef void (*ResultCallBackFunc)(ScanResultRecord* record, void* user);
/* SDK events, the first argument of SDKCallBackFunc. */
enum JzSdkEvent {
  JZ_EVENT_CONTROL_STATE_SET = 1, /* the control state was set (a: 1 or 2, b: 0) */
  JZ_EVENT_ITEM_QUEUED = 2        /* an item is about to be queued (a: its file-type id);
                                   * answering 1 drops it with status 6 */
};
typedef int (*SDKCallBackFunc)(unsigned event, uint64_t a, uint64_t b);
/* An update was installed (1 basic module, 2 virus database); nonzero: the host handles
 * it itself, otherwise the library reloads its engines after a database update. */
typedef int (*UpdateCallBackFunc)(int module);

/* Objects. GetInstance and CreateInstance answer 3 for an unknown id. */
JZSDK_API int GetInstance(const void* iid);
JZSDK_API int CreateInstance(const void* iid, void** out);
/* 0 success; 1 base library or object missing; 2 scan pipeline could not start. */
JZSDK_API long Init(const void* iid, const char* config);
JZSDK_API void Release(const void* iid);

/* Scanning. Synchronous calls answer on the caller's thread. */
JZSDK_API ScanResultRecord* SyncScanFileA(const char* path, void* reserved);
JZSDK_API ScanResultRecord* SyncScanFileW(const wchar_t* path, void* reserved);
JZSDK_API ScanResultRecord* SyncScanMem(const void* buffer, unsigned length, void* reserved);
JZSDK_API ScanResultRecord* SyncScanStream(IJzScanInfo* request);
JZSDK_API void ASyncScanFileA(const char* path, void* reserved, ResultCallBackFunc cb, void* user);
JZSDK_API void ASyncScanFileW(const wchar_t* path, void* reserved, ResultCallBackFunc cb,
                              void* user);
JZSDK_API void ASyncScanMem(const void* buffer, unsigned length, void* reserved,
                            ResultCallBackFunc cb, void* user);
JZSDK_API void ASyncScanStream(IJzScanInfo* request, ResultCallBackFunc cb, void* user);

/* Handling (repair or delete) of detected samples. */
JZSDK_API long SyncHandle(ScanResultRecord* record);
JZSDK_API void ASyncHandle(ScanResultRecord* record, ResultCallBackFunc cb, void* user);
JZSDK_API ScanResultRecord* SyncHandleFileA(const char* path);
JZSDK_API ScanResultRecord* SyncHandleFileW(const wchar_t* path);
JZSDK_API void ASyncHandleFileA(const char* path, ResultCallBackFunc cb, void* user);
JZSDK_API void ASyncHandleFileW(const wchar_t* path, ResultCallBackFunc cb, void* user);

/* File types: an id, or -1. */
JZSDK_API int GetFileTypeA(const char* path);
JZSDK_API int GetFileTypeW(const wchar_t* path);
JZSDK_API int GetFileTypeMem(const void* buffer, unsigned length);

/* Settings and events. */
JZSDK_API void SetProperty(const char* key, const char* value);
/* "jz_basic_version", "jz_engine_version"; NULL when absent. */
JZSDK_API const char* GetProperty(const char* key);
/* The text of a JzStatus; "other errors" for any other code. */
JZSDK_API const char* GetErrorString(long code);
/* Control states of SetControlState; 0 and 3 are accepted and change nothing. */
enum JzControlState {
  JZ_CONTROL_SCANNING = 1, /* resumes scanning */
  JZ_CONTROL_STOPPED = 2   /* stops scanning: running scans end with status 5 */
};
JZSDK_API void SetControlState(int state);
JZSDK_API void SetSDKCallBack(SDKCallBackFunc fn);
/* fn is called on an updater thread, with no lock of the library held. A Release of a
 * scan engine object (the export or the object's own) made from inside it is ignored: it
 * returns at once, releases nothing and logs "Release in the update callback ignored".
 * Release from another thread waits until the callback has returned. */
JZSDK_API void SetUpdateCallBack(UpdateCallBackFunc fn);

#ifdef __cplusplus
}  // extern "C"

/* The objects behind the ids, for C++ hosts that drive a private object from
 * CreateInstance through its table (in this order). */

/* The outcome of one member of a container; owned by its parent result. */
class IJzSubResult {
 public:
  virtual const char* GetFileName() = 0;
  virtual const char* GetVirusName() = 0;
  virtual const char* GetMainName() = 0;
  virtual long GetStatus() = 0;
  virtual const char* GetProperty(const char* name) = 0; /* always NULL */
  virtual void Release() = 0;

 protected:
  ~IJzSubResult() = default;
};

/* The outcome of one scanned or handled item. Single owner: Release destroys it and its
 * sub-results. Texts are never NULL ("" when empty) and live until Release. */
class IJzResult {
 public:
  virtual bool IsSuccess() = 0;
  virtual bool IsDetected() = 0;
  virtual const char* GetFilePath() = 0;
  virtual const char* GetFileMd5() = 0;
  virtual const char* GetFileSha1() = 0;
  virtual const char* GetVirusName() = 0;
  virtual const char* GetMainName() = 0;
  virtual unsigned GetScannerId() = 0;
  virtual long GetErrorCode() = 0;
  virtual void Release() = 0;
  virtual const char* GetProperty(const char* name) = 0;
  virtual long GetHandleStatus() = 0;
  virtual unsigned GetSubResultCount() = 0;
  /* 0 with *out set for 0 <= index < count, else 1 with *out untouched. */
  virtual int GetSubResult(int index, IJzSubResult** out) = 0;
  virtual ~IJzResult() = default;
};

/* Completion callback of the objects' asynchronous operations; it owns the result. */
typedef void (*JzResultCallback)(IJzResult* result, void* user);

/* SDK events (see SDKCallBackFunc). */
class ISDKMainCallback {
 public:
  virtual int OnEvent(unsigned event, uint64_t a, uint64_t b) = 0;

 protected:
  ~ISDKMainCallback() = default;
};

/* Installed updates (see UpdateCallBackFunc): true when the callee handled it. */
class ISDKUpdateCallback {
 public:
  virtual bool OnUpdate(int module) = 0;

 protected:
  ~ISDKUpdateCallback() = default;
};

/* The scan engine object. */
class IJzScanEngine {
 public:
  virtual long Init(const char* config) = 0;
  virtual void Release() = 0; /* uninitialises and deletes the object */
  virtual void SetProperty(const char* key, const char* value) = 0;
  virtual const char* GetProperty(const char* key) = 0;
  virtual IJzResult* SyncScanFile(const char* path, void* reserved) = 0;
  virtual IJzResult* SyncScanFileW(const wchar_t* path, void* reserved) = 0;
  virtual IJzResult* SyncScanMem(const void* buffer, unsigned length, void* reserved) = 0;
  virtual void ASyncScanFile(const char* path, void* reserved, JzResultCallback fn,
                             void* user) = 0;
  virtual void ASyncScanFileW(const wchar_t* path, void* reserved, JzResultCallback fn,
                              void* user) = 0;
  virtual void ASyncScanMem(const void* buffer, unsigned length, void* reserved,
                            JzResultCallback fn, void* user) = 0;
  virtual const char* GetErrorString(long code) = 0;
  virtual void SetUpdateCallBack(ISDKUpdateCallback* callback) = 0;
  virtual void SetSDKCallBack(ISDKMainCallback* callback) = 0;
  virtual void SetControlState(int state) = 0;
  virtual ~IJzScanEngine() = default;
};

class IJzScanEngineEx : public IJzScanEngine {
 public:
  virtual IJzResult* SyncScan(IJzScanInfo* request) = 0;
  virtual void ASyncScan(IJzScanInfo* request, JzResultCallback fn, void* user) = 0;
};

/* The handling object (JZ_IID_HANDLE, JZ_IID_HANDLE_EX): repairs or deletes what an
 * earlier scan detected. Every asynchronous operation calls fn exactly once with a result
 * that then belongs to fn. */
class IJzHandle {
 public:
  virtual long Init() = 0;
  virtual void Release() = 0; /* uninitialises and deletes the object */
  /* Handles the sample of `result` (updated in place): 0 when the handling ran, else a
   * status code. */
  virtual long SyncHandle(IJzResult* result) = 0;
  /* As SyncHandle; fn gets the very result that was passed in. */
  virtual void ASyncHandle(IJzResult* result, JzResultCallback fn, void* user) = 0;
  virtual ~IJzHandle() = default;
};

/* Handling of a file named by path; each answer is a new result the caller owns. */
class IJzHandleEx : public IJzHandle {
 public:
  virtual IJzResult* SyncHandleFile(const char* path) = 0; /* UTF-8 path */
  virtual IJzResult* SyncHandleFileW(const wchar_t* path) = 0;
  virtual void ASyncHandleFile(const char* path, JzResultCallback fn, void* user) = 0;
  virtual void ASyncHandleFileW(const wchar_t* path, JzResultCallback fn, void* user) = 0;
};

/* The file-type recognition object (JZ_IID_FILE_RECOGNITION). The type queries answer a
 * file-type id, or -1 when no type could be determined; they need the base library up
 * (through this object's Init or the scan engine's) and may come from several threads. */
class IJZFileRecognition {
 public:
  virtual bool Init() = 0; /* brings the base library up; false when it cannot */
  virtual int GetFileType(const char* path) = 0; /* UTF-8 path */
  virtual int GetFileTypeW(const wchar_t* path) = 0;
  virtual int GetBufferType(const void* buffer, unsigned length) = 0;
  virtual void Release() = 0; /* drops the object's base-library reference and deletes it */
  virtual ~IJZFileRecognition() = default;
};

#endif /* __cplusplus */

#endif /* JZSDK_JZSDK_H_ */
