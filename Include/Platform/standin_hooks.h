// Entry points that the stand-in base libraries export for tests, and the one export
// macro the stand-ins put on everything they export (these hooks and CreateNrxObject).
// A test reaches a library's hooks by dlopen of that library's file in the SDK root,
// which returns the copy already loaded, and dlsym of the names below.
#ifndef NRX_STANDIN_HOOKS_H_
#define NRX_STANDIN_HOOKS_H_

#define NRX_STANDIN_EXPORT __attribute__((visibility("default")))

extern "C" {

// How often the library that exports it has seen `event`, or -1 for an event that library
// does not count (and for a null name). Exported by libhullbase.so ("runtime.start",
// "runtime.stop"), libnrxbase.so ("loader.load", one per LoadModule call) and
// modules/libmodule_base.so ("startup.setup", "threadpool.post", "threadpool.run",
// "log.level.25", "log.level.30", "log.level.35": SetLevel calls of its log objects) and
// modules/libmodule_cloudservice.so ("cloud.options": option objects made; "cloud.query" and
// "cloud.query.failed": queries sent and those that got no answer). Safe for concurrent use.
NRX_STANDIN_EXPORT int NrxStandInCount(const char* event);

// Blocks handed out by the memory pools of modules/libmodule_base.so and not yet freed,
// over all pool objects together.
NRX_STANDIN_EXPORT long NrxStandInPoolOutstanding(void);

// Makes the n-th Alloc from now on (counting from 1, over all pool objects) answer null,
// exactly that one; 0 or a negative n disables the switch. Exported by
// modules/libmodule_base.so.
NRX_STANDIN_EXPORT void NrxStandInPoolFailAt(long n);

// While `fail` is not 0, the object named is not made: "filehash" (INrxFileHash) or
// "specialvalue" (ISpecialValue); CreateNrxObject answers NRX_E_NOINTERFACE with *out
// cleared. Exported by modules/libmodule_base.so.
NRX_STANDIN_EXPORT void NrxStandInBaseObjectFail(const char* object, int fail);

// While `fail` is not 0, the module loader of libnrxbase.so answers null for `module_id`;
// only "module.base" is known to the switch. Exported by libnrxbase.so.
NRX_STANDIN_EXPORT void NrxStandInLoaderFail(const char* module_id, int fail);

// While `refuse` is not 0, IThreadPool::Start of the worker pools of modules/libmodule_base.so
// answers a failure and starts nothing.
NRX_STANDIN_EXPORT void NrxStandInThreadPoolRefuseStart(int refuse);

// 1 while the cloud service is offline after its last query, else 0. Exported by
// modules/libmodule_cloudservice.so, as is the switch below.
NRX_STANDIN_EXPORT int NrxStandInCloudOffline(void);

// While `fail` is not 0, the step named fails: "options" (no option object is made),
// "init" (ICloudQueryService::Init answers a failure).
NRX_STANDIN_EXPORT void NrxStandInCloudFail(const char* step, int fail);

}  // extern "C"

#endif  // NRX_STANDIN_HOOKS_H_
