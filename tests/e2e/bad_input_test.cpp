// Bad input across every export of libjzsdk.so: null pointers, empty texts, null buffers
// with lengths 0 and 0xFFFFFFFF, bytes and texts that end right before a page that faults,
// unknown and null interface ids, paths that name a directory, a fifo, a socket, a device,
// a symbolic-link loop, a dangling link, a file the caller may not read or a name that is
// not UTF-8, and every export before Init, after Release and after Release twice. Each row
// is one export with one such input: it answers what it should, within a bounded time,
// and the memory pool has every block back when the row's engine is released.
//
// The rows are made from tables: inputs of one shape (paths, buffers, ids, request
// records, lifecycle states) crossed with the exports that take that shape.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bounded_call.h"
#include "odd_inputs.h"
#include "pipeline_root.h"
#include "pool_blocks.h"
#include "scan_answers.h"
#include "scan_entries.h"
#include "zip_sample.h"

namespace {

using e2e::Answer;
using e2e::AsyncRequests;
using e2e::JzsdkLibrary;

// Rows whose sound answer the library does not give yet; each is skipped with a message
// until the library gives it and the row is taken off this list. JZSDK_RUN_NOT_YET_SOUND=1
// runs them all the same, to see which have come right.
const std::set<std::string> kNotYetSound = {};

const std::string kClean = "nothing to see here\n";

// How a row ends: which answer it compares, and that answer.
struct Expected {
  bool record = true;  // a record at all (false: null, or the callback's null)
  long status = JZ_STATUS_SUCCESS;
  bool detected = false;
};
const Expected kNoRecord{false, -1, false};
Expected Status(long status) { return {true, status, false}; }
const Expected kDetected{true, JZ_STATUS_SUCCESS, true};
const Expected kClean0{true, JZ_STATUS_SUCCESS, false};

class BadInputTest;
struct Row {
  std::string name;
  std::function<void(BadInputTest&)> check;
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class BadInputTest : public e2e::PipelineTest, public ::testing::WithParamInterface<Row> {
 public:
  // The rows reach the library and the root as the fixture does.
  using PipelineTest::lib;
  using PipelineTest::root;

  void SetUp() override {
    PipelineTest::SetUp();
    ASSERT_TRUE(pool_.Available());
    if (kNotYetSound.count(GetParam().name) != 0 &&
        std::getenv("JZSDK_RUN_NOT_YET_SOUND") == nullptr)
      GTEST_SKIP() << "the library does not give this row's sound answer yet";
    eicar_path = root.WriteSample("eicar.com", e2e::kEicar);
    clean_path = root.WriteSample("clean.txt", kClean);
    non_utf8_path = root.WriteSample("caf\xE9.com", e2e::kEicar);
    zip = e2e::ZipOf(root.path(), {{"readme.txt", kClean}, {"eicar.com", e2e::kEicar}});
    ASSERT_FALSE(zip.empty());
    // The root's own directory is private to its maker; a caller without rights must
    // still reach what is in it.
    ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
    std::filesystem::remove_all(root.path() + "odd");  // from an earlier row of this process
    std::filesystem::create_directories(root.path() + "odd");
    odd = std::make_unique<e2e::OddFiles>(root.path() + "odd/");
    ASSERT_TRUE(odd->made) << "the odd files could not be made";
    ASSERT_TRUE(odd->WriteUnreadable(e2e::kEicar));
    root.WriteProfile();
    config = root.WriteConfig("bad-input.ini");
    StartEngine();
  }
  void TearDown() override {
    lib.Release(&e2e::kHandleId);  // before the engine whose local engine it borrows
    lib.Release(&e2e::kRecognitionId);
    PipelineTest::TearDown();
    EXPECT_TRUE(pool_.ComeBackTo(0)) << pool_.Outstanding() << " memory pool blocks still out";
  }

  // The process-wide engine, initialised, and the recognition object beside it.
  void StartEngine() {
    ASSERT_EQ(lib.GetInstance(&e2e::kScanEngineId), 0);
    ASSERT_EQ(lib.Init(&e2e::kScanEngineId, config.c_str()), 0);
    ASSERT_EQ(lib.GetInstance(&e2e::kRecognitionId), 0);
    ASSERT_EQ(lib.Init(&e2e::kRecognitionId, nullptr), 0);
  }
  void ReleaseEverything() {
    lib.Release(&e2e::kRecognitionId);
    lib.Release(&e2e::kScanEngineId);
  }

  // One asynchronous request awaited; `on_caller` tells whether it was answered on the
  // calling thread.
  Answer AwaitOne(const std::function<void(AsyncRequests&)>& request, bool* on_caller = nullptr) {
    AsyncRequests answers(1);
    std::thread::id answered_on;
    answers.OnAnswer([&](int) { answered_on = std::this_thread::get_id(); });
    request(answers);
    if (!answers.WaitForAll()) {
      ADD_FAILURE() << "the request was never answered";
      return Answer{};
    }
    if (on_caller != nullptr) *on_caller = answered_on == std::this_thread::get_id();
    EXPECT_EQ(answers.TimesAnswered(0), 1) << "answered more than once";
    return answers.InArrivalOrder()[0].second;
  }

  // The type the recognition module gives the test string under a plain name.
  int TypeOfTestFile() { return lib.GetFileTypeA(eicar_path.c_str()); }

  // The log lines written so far, over every log file of the root.
  std::string LogText() const {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(root.path() + "log"))
      text += e2e::ReadWholeFile(entry.path().string());
    return text;
  }

  std::string eicar_path, clean_path, non_utf8_path, zip, config;
  std::unique_ptr<e2e::OddFiles> odd;

 private:
  e2e::PoolBlocks pool_;
};

void ExpectAnswer(const Answer& answer, const Expected& expected) {
  EXPECT_EQ(answer.present, expected.record);
  if (!answer.present || !expected.record) return;
  EXPECT_EQ(answer.status, expected.status);
  EXPECT_EQ(answer.detected, expected.detected);
}

// ---- Paths ----

// A path in both forms; either may be null.
struct PathArgs {
  const char* narrow;
  const wchar_t* wide;
};

// What the exports that take a path answer for one kind of path.
struct PathInput {
  const char* name;
  std::function<PathArgs(BadInputTest&)> path;
  Expected scan;
  bool type_of_test_file;  // the type answer: that of the test string, else -1
  long init;               // Init's answer with it as configuration; -1: no such row
  bool as_nobody = false;  // the caller has no right to read it
};

// Texts that must live as long as the row: the wide forms and the guarded copies.
struct PathStore {
  std::string narrow;
  std::wstring wide;
  std::unique_ptr<e2e::GuardedText<char>> guarded_narrow;
  std::unique_ptr<e2e::GuardedText<wchar_t>> guarded_wide;
};
PathStore& Store() {
  static PathStore store;
  return store;
}
PathArgs Both(const std::string& path) {
  Store().narrow = path;
  Store().wide = e2e::Wide(path);
  return {Store().narrow.c_str(), Store().wide.c_str()};
}

const std::vector<PathInput>& PathInputs() {
  static const std::vector<PathInput> inputs = {
      {"null",
       [](BadInputTest&) {
         return PathArgs{nullptr, nullptr};
       },
       Status(JZ_STATUS_FAILED), false, 2},
      {"empty",
       [](BadInputTest&) {
         return PathArgs{"", L""};
       },
       Status(JZ_STATUS_FAILED), false, 2},
      {"directory", [](BadInputTest& t) { return Both(t.odd->directory); },
       Status(JZ_STATUS_FAILED), false, 2},
      {"fifo", [](BadInputTest& t) { return Both(t.odd->fifo); }, Status(JZ_STATUS_FAILED), false,
       2},
      {"socket", [](BadInputTest& t) { return Both(t.odd->socket); }, Status(JZ_STATUS_FAILED),
       false, 2},
      {"device", [](BadInputTest&) { return Both("/dev/zero"); }, Status(JZ_STATUS_FAILED), false,
       2},
      {"symlink loop", [](BadInputTest& t) { return Both(t.odd->loop); }, Status(JZ_STATUS_FAILED),
       false, 2},
      {"dangling symlink", [](BadInputTest& t) { return Both(t.odd->dangling); },
       Status(JZ_STATUS_FAILED), false, 2},
      {"unreadable file", [](BadInputTest& t) { return Both(t.odd->unreadable); },
       Status(JZ_STATUS_FAILED), false, 2, true},
      // The name's bytes: each one that is not UTF-8 travels as U+DC80 + (byte - 0x80).
      {"name not UTF-8",
       [](BadInputTest& t) {
         PathArgs args = Both(t.non_utf8_path);
         Store().wide = e2e::Wide(t.root.path()) + L"caf\xDCE9.com";
         args.wide = Store().wide.c_str();
         return args;
       },
       kDetected, true, -1},
      {"text ending at a guard page",
       [](BadInputTest& t) {
         Store().guarded_narrow = std::make_unique<e2e::GuardedText<char>>(t.eicar_path);
         Store().guarded_wide =
             std::make_unique<e2e::GuardedText<wchar_t>>(e2e::Wide(t.eicar_path));
         return PathArgs{Store().guarded_narrow->c_str(), Store().guarded_wide->c_str()};
       },
       kDetected, true, -1},
      {"configuration text ending at a guard page",
       [](BadInputTest& t) {
         Store().guarded_narrow = std::make_unique<e2e::GuardedText<char>>(t.config);
         return PathArgs{Store().guarded_narrow->c_str(), nullptr};
       },
       kClean0, false, 0},
  };
  return inputs;
}

// The exports that take a path, by what they answer.
enum class PathFamily { kScan, kType, kHandle, kConfig };
struct PathExport {
  const char* name;
  PathFamily family;
  bool on_callers_thread;  // the whole call runs on the caller's thread
  std::function<Answer(BadInputTest&, const PathArgs&)> scan;  // kScan, kHandle
  std::function<long(BadInputTest&, const PathArgs&)> code;    // kType, kConfig
};

IJzScanInfo PathRecord(const char* path) {
  IJzScanInfo request{};
  request.kind = JZ_SCAN_PATH;
  request.target.path = path;
  return request;
}

const std::vector<PathExport>& PathExports() {
  using T = BadInputTest;
  using P = const PathArgs&;
  static const std::vector<PathExport> exports = {
      {"SyncScanFileA",
       PathFamily::kScan,
       true,
       [](T& t, P p) { return e2e::ReadAnswer(t.lib.SyncScanFileA(p.narrow, nullptr)); },
       {}},
      {"SyncScanFileW",
       PathFamily::kScan,
       true,
       [](T& t, P p) { return e2e::ReadAnswer(t.lib.SyncScanFileW(p.wide, nullptr)); },
       {}},
      {"SyncScanStream path",
       PathFamily::kScan,
       true,
       [](T& t, P p) {
         IJzScanInfo request = PathRecord(p.narrow);
         return e2e::ReadAnswer(t.lib.SyncScanStream(&request));
       },
       {}},
      {"ASyncScanFileA",
       PathFamily::kScan,
       false,
       [](T& t, P p) {
         return t.AwaitOne([&](AsyncRequests& r) {
           t.lib.ASyncScanFileA(p.narrow, nullptr, AsyncRequests::Deliver, r.User(0));
         });
       },
       {}},
      {"ASyncScanFileW",
       PathFamily::kScan,
       false,
       [](T& t, P p) {
         return t.AwaitOne([&](AsyncRequests& r) {
           t.lib.ASyncScanFileW(p.wide, nullptr, AsyncRequests::Deliver, r.User(0));
         });
       },
       {}},
      {"ASyncScanStream path",
       PathFamily::kScan,
       false,
       [](T& t, P p) {
         IJzScanInfo request = PathRecord(p.narrow);
         return t.AwaitOne([&](AsyncRequests& r) {
           t.lib.ASyncScanStream(&request, AsyncRequests::Deliver, r.User(0));
         });
       },
       {}},
      {"GetFileTypeA",
       PathFamily::kType,
       true,
       {},
       [](T& t, P p) { return static_cast<long>(t.lib.GetFileTypeA(p.narrow)); }},
      {"GetFileTypeW",
       PathFamily::kType,
       true,
       {},
       [](T& t, P p) { return static_cast<long>(t.lib.GetFileTypeW(p.wide)); }},
      {"SyncHandleFileA",
       PathFamily::kHandle,
       true,
       [](T& t, P p) { return e2e::ReadAnswer(t.lib.SyncHandleFileA(p.narrow)); },
       {}},
      {"SyncHandleFileW",
       PathFamily::kHandle,
       true,
       [](T& t, P p) { return e2e::ReadAnswer(t.lib.SyncHandleFileW(p.wide)); },
       {}},
      {"ASyncHandleFileA",
       PathFamily::kHandle,
       true,
       [](T& t, P p) {
         return t.AwaitOne([&](AsyncRequests& r) {
           t.lib.ASyncHandleFileA(p.narrow, AsyncRequests::Deliver, r.User(0));
         });
       },
       {}},
      {"ASyncHandleFileW",
       PathFamily::kHandle,
       true,
       [](T& t, P p) {
         return t.AwaitOne([&](AsyncRequests& r) {
           t.lib.ASyncHandleFileW(p.wide, AsyncRequests::Deliver, r.User(0));
         });
       },
       {}},
      // A fresh engine object initialised with the path as its configuration.
      {"Init engine config",
       PathFamily::kConfig,
       true,
       {},
       [](T& t, P p) {
         t.ReleaseEverything();
         t.lib.GetInstance(&e2e::kScanEngineId);
         return t.lib.Init(&e2e::kScanEngineId, p.narrow);
       }},
  };
  return exports;
}

void CheckPath(BadInputTest& t, const PathInput& input, const PathExport& exported) {
  const PathArgs args = input.path(t);
  const bool wide = std::string(exported.name).find('W') != std::string::npos;
  const bool missing = wide ? args.wide == nullptr : args.narrow == nullptr;
  if (missing && input.name != std::string("null")) {
    GTEST_SKIP() << "no such form of this path";
  }
  if (input.as_nobody && !exported.on_callers_thread) {
    GTEST_SKIP() << "answered on the library's own threads, which keep the process's file "
                    "rights, so the caller's lack of rights cannot be shown";
  }
  const int test_file_type = t.TypeOfTestFile();
  ASSERT_NE(test_file_type, -1) << "the recognition module does not know the test string";
  bool rights_dropped = true;
  auto call = [&]() -> std::pair<Answer, long> {
    std::unique_ptr<e2e::FileRightsOfNobody> nobody;
    if (input.as_nobody) {
      nobody = std::make_unique<e2e::FileRightsOfNobody>();
      rights_dropped = e2e::FileRightsOfNobody::CannotOpen(t.odd->unreadable);
      if (!rights_dropped) return {};
    }
    if (exported.scan) return {exported.scan(t, args), 0};
    return {Answer{}, exported.code(t, args)};
  };
  const auto [answer, code] = e2e::ReturnsInTime<std::pair<Answer, long>>(
      exported.name, call, [&] { t.odd->FreeFifoReaders(); });
  if (!rights_dropped) GTEST_SKIP() << "this thread's file rights could not be dropped";
  switch (exported.family) {
    case PathFamily::kScan:
      ExpectAnswer(answer, input.scan);
      break;
    case PathFamily::kType:
      EXPECT_EQ(code, input.type_of_test_file ? test_file_type : -1);
      break;
    case PathFamily::kHandle:
      ExpectAnswer(answer, kNoRecord);  // no process-wide handling object was made
      break;
    case PathFamily::kConfig:
      EXPECT_EQ(code, input.init);
      break;
  }
}

// ---- Buffers ----

// A null buffer with a length, or bytes that end right before a guard page.
struct BufferInput {
  const char* name;
  std::function<std::string(BadInputTest&)> bytes;  // null: the null buffer
  uint64_t null_length;
  Expected scan;
};

const std::vector<BufferInput>& BufferInputs() {
  static const std::vector<BufferInput> inputs = {
      {"null buffer, length 0", nullptr, 0, Status(JZ_STATUS_FAILED)},
      {"null buffer, length 0xFFFFFFFF", nullptr, 0xFFFFFFFFu, Status(JZ_STATUS_FAILED)},
      {"test string ending at a guard page", [](BadInputTest&) { return e2e::kEicar; }, 0,
       kDetected},
      {"ZIP ending at a guard page", [](BadInputTest& t) { return t.zip; }, 0, kDetected},
  };
  return inputs;
}

enum class BufferFamily { kScan, kType };
struct BufferExport {
  const char* name;
  BufferFamily family;
  std::function<Answer(BadInputTest&, const void*, uint64_t)> scan;
  std::function<int(BadInputTest&, const void*, uint64_t)> type;
};

IJzScanInfo BufferRecord(const void* buffer, uint64_t length) {
  IJzScanInfo request{};
  request.kind = JZ_SCAN_BUFFER;
  request.target.buffer = buffer;
  request.length = length;
  return request;
}

const std::vector<BufferExport>& BufferExports() {
  using T = BadInputTest;
  using B = const void*;
  static const std::vector<BufferExport> exports = {
      {"SyncScanMem",
       BufferFamily::kScan,
       [](T& t, B b, uint64_t n) {
         return e2e::ReadAnswer(t.lib.SyncScanMem(b, static_cast<unsigned>(n), nullptr));
       },
       {}},
      {"ASyncScanMem",
       BufferFamily::kScan,
       [](T& t, B b, uint64_t n) {
         return t.AwaitOne([&](AsyncRequests& r) {
           t.lib.ASyncScanMem(b, static_cast<unsigned>(n), nullptr, AsyncRequests::Deliver,
                              r.User(0));
         });
       },
       {}},
      {"SyncScanStream buffer",
       BufferFamily::kScan,
       [](T& t, B b, uint64_t n) {
         IJzScanInfo request = BufferRecord(b, n);
         return e2e::ReadAnswer(t.lib.SyncScanStream(&request));
       },
       {}},
      {"ASyncScanStream buffer",
       BufferFamily::kScan,
       [](T& t, B b, uint64_t n) {
         IJzScanInfo request = BufferRecord(b, n);
         return t.AwaitOne([&](AsyncRequests& r) {
           t.lib.ASyncScanStream(&request, AsyncRequests::Deliver, r.User(0));
         });
       },
       {}},
      {"GetFileTypeMem",
       BufferFamily::kType,
       {},
       [](T& t, B b, uint64_t n) { return t.lib.GetFileTypeMem(b, static_cast<unsigned>(n)); }},
  };
  return exports;
}

void CheckBuffer(BadInputTest& t, const BufferInput& input, const BufferExport& exported) {
  std::unique_ptr<e2e::GuardedBytes> guarded;
  const void* buffer = nullptr;
  uint64_t length = input.null_length;
  std::string bytes;
  if (input.bytes) {
    bytes = input.bytes(t);
    guarded = std::make_unique<e2e::GuardedBytes>(bytes.data(), bytes.size());
    ASSERT_NE(guarded->data(), nullptr) << "no guard page";
    buffer = guarded->data();
    length = bytes.size();
  }
  if (exported.family == BufferFamily::kType) {
    // The same type as the same bytes anywhere else; -1 for no bytes.
    const int expected =
        input.bytes ? t.lib.GetFileTypeMem(bytes.data(), static_cast<unsigned>(length)) : -1;
    const int type =
        e2e::ReturnsInTime<int>(exported.name, [&] { return exported.type(t, buffer, length); });
    EXPECT_EQ(type, expected);
    return;
  }
  const Answer answer =
      e2e::ReturnsInTime<Answer>(exported.name, [&] { return exported.scan(t, buffer, length); });
  ExpectAnswer(answer, input.scan);
  if (answer.present && buffer == nullptr) {
    EXPECT_EQ(answer.path, "mem");
  }
}

// ---- Interface ids ----

struct IdInput {
  const char* name;
  std::function<const void*(BadInputTest&)> id;
};

const JzInterfaceId& GuardedEngineId() {
  static e2e::GuardedBytes bytes(&e2e::kScanEngineId, sizeof(JzInterfaceId));
  return *static_cast<const JzInterfaceId*>(bytes.data());
}

// Answers of the object functions: for ids of no kind, and for the engine's id read from
// the very end of a page.
void CheckUnknownId(BadInputTest& t, const void* id) {
  EXPECT_EQ(t.lib.GetInstance(id), 3);
  int untouched = 0;
  void* out = &untouched;
  EXPECT_EQ(t.lib.CreateInstance(id, &out), 3);
  EXPECT_EQ(out, &untouched);
  EXPECT_EQ(t.lib.Init(id, t.config.c_str()), 1);
  t.lib.Release(id);
  // The engine is untouched.
  ExpectAnswer(e2e::ReadAnswer(t.lib.SyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr)),
               kDetected);
}

void CheckGuardedEngineId(BadInputTest& t, const void* id) {
  EXPECT_EQ(t.lib.GetInstance(id), 0);
  void* out = nullptr;
  ASSERT_EQ(t.lib.CreateInstance(id, &out), 0);
  ASSERT_NE(out, nullptr);
  static_cast<IJzScanEngineEx*>(out)->Release();
  EXPECT_EQ(t.lib.Init(id, t.config.c_str()), 0);  // already initialised
  t.lib.Release(id);
  EXPECT_EQ(t.lib.SyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr), nullptr);
}

// ---- Request records and other arguments ----

IJzScanInfo Record(uint32_t kind) {
  IJzScanInfo request{};
  request.kind = kind;
  return request;
}

IJzScanInfo ProcessRecord(uint64_t pid) {
  IJzScanInfo request = Record(JZ_SCAN_PROCESS);
  request.target.pid = pid;
  return request;
}

// The pid of a child that has ended and been reaped: no process has it now.
pid_t GonePid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  if (child > 0) waitpid(child, nullptr, 0);
  return child;
}

void AddOtherRows(std::vector<Row>* rows) {
  using T = BadInputTest;
  const auto add = [rows](std::string name, std::function<void(T&)> check) {
    rows->push_back({std::move(name), std::move(check)});
  };
  add("SyncScanStream / null record",
      [](T& t) { EXPECT_EQ(t.lib.SyncScanStream(nullptr), nullptr); });
  add("ASyncScanStream / null record", [](T& t) {
    const Answer answer = t.AwaitOne([&](AsyncRequests& r) {
      t.lib.ASyncScanStream(nullptr, AsyncRequests::Deliver, r.User(0));
    });
    ExpectAnswer(answer, Status(JZ_STATUS_NOT_IMPLEMENTED));
  });
  for (const uint32_t kind : {static_cast<uint32_t>(JZ_SCAN_STREAM), 9u, UINT32_MAX}) {
    const std::string what = " / record of kind " + std::to_string(kind);
    add("SyncScanStream" + what, [kind](T& t) {
      IJzScanInfo request = Record(kind);
      ExpectAnswer(e2e::ReadAnswer(t.lib.SyncScanStream(&request)),
                   Status(JZ_STATUS_NOT_IMPLEMENTED));
    });
    add("ASyncScanStream" + what, [kind](T& t) {
      IJzScanInfo request = Record(kind);
      ExpectAnswer(t.AwaitOne([&](AsyncRequests& r) {
        t.lib.ASyncScanStream(&request, AsyncRequests::Deliver, r.User(0));
      }),
                   Status(JZ_STATUS_NOT_IMPLEMENTED));
    });
  }
  // Process records: ids no process can have, or that no process has now, are answered
  // failed before anything is read; the host's own pid is read (process_vm_readv, as the
  // sample configuration chooses) and answered as a scan.
  const std::vector<std::pair<std::string, std::function<uint64_t()>>> pids = {
      {"pid 0", [] { return uint64_t{0}; }},
      {"pid 2^32+1", [] { return (uint64_t{1} << 32) + 1; }},
      {"a gone pid", [] { return static_cast<uint64_t>(GonePid()); }},
  };
  for (const auto& [name, pid_of] : pids) {
    add("SyncScanStream / process record of " + name, [pid_of = pid_of](T& t) {
      IJzScanInfo request = ProcessRecord(pid_of());
      ExpectAnswer(e2e::ReadAnswer(t.lib.SyncScanStream(&request)), Status(JZ_STATUS_FAILED));
    });
    add("ASyncScanStream / process record of " + name, [pid_of = pid_of](T& t) {
      IJzScanInfo request = ProcessRecord(pid_of());
      ExpectAnswer(t.AwaitOne([&](AsyncRequests& r) {
        t.lib.ASyncScanStream(&request, AsyncRequests::Deliver, r.User(0));
      }),
                   Status(JZ_STATUS_FAILED));
    });
  }
  add("SyncScanStream / process record of the host's own pid", [](T& t) {
    IJzScanInfo request = ProcessRecord(static_cast<uint64_t>(getpid()));
    const Answer answer = e2e::ReadAnswer(t.lib.SyncScanStream(&request));
    EXPECT_TRUE(answer.present);
    EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS);
  });
  add("ASyncScanStream / process record of the host's own pid", [](T& t) {
    IJzScanInfo request = ProcessRecord(static_cast<uint64_t>(getpid()));
    const Answer answer = t.AwaitOne([&](AsyncRequests& r) {
      t.lib.ASyncScanStream(&request, AsyncRequests::Deliver, r.User(0));
    });
    EXPECT_TRUE(answer.present);
    EXPECT_EQ(answer.status, JZ_STATUS_SUCCESS);
  });
  // A length the buffer exports cannot carry is refused, not cut to its low 32 bits.
  add("SyncScanStream / buffer record of 4 GiB", [](T& t) {
    IJzScanInfo request = BufferRecord(e2e::kEicar.data(), (1ull << 32) + e2e::kEicar.size());
    ExpectAnswer(e2e::ReadAnswer(t.lib.SyncScanStream(&request)), Status(JZ_STATUS_FAILED));
  });
  add("ASyncScanStream / buffer record of 4 GiB", [](T& t) {
    IJzScanInfo request = BufferRecord(e2e::kEicar.data(), (1ull << 32) + e2e::kEicar.size());
    ExpectAnswer(t.AwaitOne([&](AsyncRequests& r) {
      t.lib.ASyncScanStream(&request, AsyncRequests::Deliver, r.User(0));
    }),
                 Status(JZ_STATUS_FAILED));
  });
  add("ASyncScanMem / null buffer, length 0: the refusal is logged", [](T& t) {
    t.AwaitOne([&](AsyncRequests& r) {
      t.lib.ASyncScanMem(nullptr, 0, nullptr, AsyncRequests::Deliver, r.User(0));
    });
    EXPECT_NE(t.LogText().find("File[mem]"), std::string::npos) << t.LogText();
  });
  // With no callback the answer goes nowhere, and its result back to the pool.
  add("ASync scans / null callback", [](T& t) {
    t.lib.ASyncScanFileA(t.eicar_path.c_str(), nullptr, nullptr, nullptr);
    t.lib.ASyncScanFileW(e2e::Wide(t.eicar_path).c_str(), nullptr, nullptr, nullptr);
    t.lib.ASyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr, nullptr, nullptr);
    t.lib.ASyncScanMem(nullptr, 0, nullptr, nullptr, nullptr);
    IJzScanInfo request = Record(JZ_SCAN_STREAM);
    t.lib.ASyncScanStream(&request, nullptr, nullptr);
    t.lib.ASyncScanStream(nullptr, nullptr, nullptr);
    t.lib.ASyncHandleFileA(t.eicar_path.c_str(), nullptr, nullptr);
    t.lib.ASyncHandle(nullptr, nullptr, nullptr);
  });
  add("CreateInstance / null out", [](T& t) {
    EXPECT_EQ(t.lib.CreateInstance(&e2e::kScanEngineId, nullptr), 1);
    EXPECT_EQ(t.lib.CreateInstance(&e2e::kRecognitionId, nullptr), 1);
  });
  add("SyncHandle / null record", [](T& t) { EXPECT_EQ(t.lib.SyncHandle(nullptr), 1); });
  add("SyncHandle / record of a scan", [](T& t) {
    ScanResultRecord* record = t.lib.SyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(t.lib.SyncHandle(record), 1);  // no process-wide handling object was made
    record->Free(record);
  });
  add("ASyncHandle / null record", [](T& t) {
    bool on_caller = false;
    ExpectAnswer(t.AwaitOne(
                     [&](AsyncRequests& r) {
                       t.lib.ASyncHandle(nullptr, AsyncRequests::Deliver, r.User(0));
                     },
                     &on_caller),
                 kNoRecord);
    EXPECT_TRUE(on_caller);
  });
  add("ASyncHandle / record of a scan", [](T& t) {
    ScanResultRecord* record = t.lib.SyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr);
    ASSERT_NE(record, nullptr);
    bool on_caller = false;
    // The host's own record comes back, unchanged; the callback frees it.
    const Answer answer = t.AwaitOne(
        [&](AsyncRequests& r) { t.lib.ASyncHandle(record, AsyncRequests::Deliver, r.User(0)); },
        &on_caller);
    ExpectAnswer(answer, kDetected);
    EXPECT_TRUE(on_caller);
  });
  add("SetProperty and GetProperty / null and empty texts", [](T& t) {
    t.lib.SetProperty(nullptr, nullptr);
    t.lib.SetProperty(nullptr, "value");
    t.lib.SetProperty("key", nullptr);
    t.lib.SetProperty("", "");
    EXPECT_EQ(t.lib.GetProperty(nullptr), nullptr);
    EXPECT_EQ(t.lib.GetProperty(""), nullptr);
    EXPECT_EQ(t.lib.GetProperty("key"), nullptr);  // SetProperty stores nothing
  });
  add("SetProperty and GetProperty / texts ending at a guard page", [](T& t) {
    const e2e::GuardedText<char> key(std::string("jz_basic_version"));
    const e2e::GuardedText<char> value(std::string("1.0"));
    t.lib.SetProperty(key.c_str(), value.c_str());
    EXPECT_EQ(t.lib.GetProperty(key.c_str()), nullptr);
  });
  add("GetErrorString / codes of no status", [](T& t) {
    for (const long code : {-1L, 7L, 1536L, LONG_MIN, LONG_MAX})
      EXPECT_STREQ(t.lib.GetErrorString(code), "other errors") << code;
  });
  add("SetControlState / states out of range", [](T& t) {
    for (const int state : {-1, 4, INT_MIN, INT_MAX}) t.lib.SetControlState(state);
    ExpectAnswer(
        e2e::ReadAnswer(t.lib.SyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr)),
        kDetected);
    t.lib.SetControlState(JZ_CONTROL_STOPPED);
    t.lib.SetControlState(4);  // still stopped
    ExpectAnswer(
        e2e::ReadAnswer(t.lib.SyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr)),
        Status(JZ_STATUS_USER_STOPPED));
  });
  add("SetSDKCallBack and SetUpdateCallBack / null functions", [](T& t) {
    t.lib.SetSDKCallBack(nullptr);
    t.lib.SetUpdateCallBack(nullptr);
    t.lib.SetControlState(JZ_CONTROL_STOPPED);
    t.lib.SetControlState(JZ_CONTROL_SCANNING);  // events go nowhere
    ExpectAnswer(t.AwaitOne([&](AsyncRequests& r) {
      t.lib.ASyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr, AsyncRequests::Deliver,
                         r.User(0));
    }),
                 kDetected);
  });
}

// ---- Lifecycle ----

// Every export once with sound arguments, answered as for an engine that is not
// initialised (`uninitialised`) or as for no objects at all.
void CheckEveryExport(BadInputTest& t, bool uninitialised) {
  const Expected scan = uninitialised ? Status(JZ_STATUS_INIT_FAILURE) : kNoRecord;
  const char* path = t.eicar_path.c_str();
  const std::wstring wide = e2e::Wide(t.eicar_path);
  ExpectAnswer(e2e::ReadAnswer(t.lib.SyncScanFileA(path, nullptr)), scan);
  ExpectAnswer(e2e::ReadAnswer(t.lib.SyncScanFileW(wide.c_str(), nullptr)), scan);
  ExpectAnswer(e2e::ReadAnswer(t.lib.SyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr)),
               scan);
  IJzScanInfo path_request = PathRecord(path);
  ExpectAnswer(e2e::ReadAnswer(t.lib.SyncScanStream(&path_request)), scan);
  // Asynchronous answers: on another thread from an engine, at once without one.
  const std::vector<std::function<void(AsyncRequests&)>> requests = {
      [&](AsyncRequests& r) {
        t.lib.ASyncScanFileA(path, nullptr, AsyncRequests::Deliver, r.User(0));
      },
      [&](AsyncRequests& r) {
        t.lib.ASyncScanFileW(wide.c_str(), nullptr, AsyncRequests::Deliver, r.User(0));
      },
      [&](AsyncRequests& r) {
        t.lib.ASyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr, AsyncRequests::Deliver,
                           r.User(0));
      },
      [&](AsyncRequests& r) {
        t.lib.ASyncScanStream(&path_request, AsyncRequests::Deliver, r.User(0));
      },
  };
  for (const auto& request : requests) {
    bool on_caller = false;
    ExpectAnswer(t.AwaitOne(request, &on_caller), scan);
    EXPECT_EQ(on_caller, !uninitialised);
  }
  EXPECT_EQ(t.lib.SyncHandle(nullptr), 1);
  ExpectAnswer(e2e::ReadAnswer(t.lib.SyncHandleFileA(path)), kNoRecord);
  ExpectAnswer(e2e::ReadAnswer(t.lib.SyncHandleFileW(wide.c_str())), kNoRecord);
  ExpectAnswer(t.AwaitOne([&](AsyncRequests& r) {
    t.lib.ASyncHandleFileA(path, AsyncRequests::Deliver, r.User(0));
  }),
               kNoRecord);
  ExpectAnswer(t.AwaitOne([&](AsyncRequests& r) {
    t.lib.ASyncHandleFileW(wide.c_str(), AsyncRequests::Deliver, r.User(0));
  }),
               kNoRecord);
  EXPECT_EQ(t.lib.GetFileTypeA(path), -1);
  EXPECT_EQ(t.lib.GetFileTypeW(wide.c_str()), -1);
  EXPECT_EQ(t.lib.GetFileTypeMem(e2e::kEicar.data(), e2e::kEicar.size()), -1);
  EXPECT_EQ(t.lib.GetProperty("jz_basic_version"), nullptr);
  EXPECT_STREQ(t.lib.GetErrorString(JZ_STATUS_INIT_FAILURE),
               uninitialised ? "Initialization failure" : "");
  t.lib.SetProperty("key", "value");
  t.lib.SetControlState(JZ_CONTROL_STOPPED);
  t.lib.SetSDKCallBack(nullptr);
  t.lib.SetUpdateCallBack(nullptr);
  EXPECT_EQ(t.lib.Init(&e2e::kHandleId, nullptr), 1);
  t.lib.Release(&e2e::kHandleId);
  // Nothing of it keeps the engine from coming up.
  t.StartEngine();
  ExpectAnswer(e2e::ReadAnswer(t.lib.SyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr)),
               kDetected);
}

void AddLifecycleRows(std::vector<Row>* rows) {
  rows->push_back({"every export / before Init", [](BadInputTest& t) {
                     t.ReleaseEverything();
                     ASSERT_EQ(t.lib.GetInstance(&e2e::kScanEngineId), 0);
                     CheckEveryExport(t, true);
                   }});
  rows->push_back({"every export / after Release", [](BadInputTest& t) {
                     t.ReleaseEverything();
                     CheckEveryExport(t, false);
                   }});
  rows->push_back({"every export / after Release twice", [](BadInputTest& t) {
                     t.ReleaseEverything();
                     t.ReleaseEverything();
                     CheckEveryExport(t, false);
                   }});
}

// ---- Handling with the handling object initialised ----

// The process-wide handling object, initialised beside the engine.
void StartHandling(BadInputTest& t) {
  ASSERT_EQ(t.lib.GetInstance(&e2e::kHandleId), 0);
  ASSERT_EQ(t.lib.Init(&e2e::kHandleId, nullptr), 0);
}

// A path handling answers a new record for every kind of path; a path that names no
// regular file it may open is not detected and so not handled.
void CheckHandlePath(BadInputTest& t, const PathInput& input, const PathExport& exported) {
  StartHandling(t);
  if (::testing::Test::HasFatalFailure()) return;
  const PathArgs args = input.path(t);
  const bool wide = std::string(exported.name).find('W') != std::string::npos;
  const bool missing = wide ? args.wide == nullptr : args.narrow == nullptr;
  if (missing && input.name != std::string("null")) GTEST_SKIP() << "no such form of this path";
  if (input.as_nobody) GTEST_SKIP() << "handling opens the file on the library's own threads";
  const Answer answer = e2e::ReturnsInTime<Answer>(
      exported.name, [&] { return exported.scan(t, args); }, [&] { t.odd->FreeFifoReaders(); });
  ASSERT_TRUE(answer.present);
  // No handling item can be made of an empty name: the request completes as one whose
  // path result could not be built.
  const bool no_name = input.name == std::string("null") || input.name == std::string("empty");
  EXPECT_EQ(answer.status, no_name ? JZ_STATUS_OUT_OF_MEMORY : JZ_STATUS_SUCCESS);
  // Only a detected file is handled, and then it is gone: deleted, not repaired.
  EXPECT_EQ(answer.detected, input.scan.detected);
  if (input.scan.detected && args.narrow != nullptr) {
    struct stat st {};
    EXPECT_NE(lstat(wide ? Store().narrow.c_str() : args.narrow, &st), 0);
  }
}

void AddHandlingRows(std::vector<Row>* rows) {
  for (const PathExport& exported : PathExports()) {
    if (exported.family != PathFamily::kHandle) continue;
    for (const PathInput& input : PathInputs()) {
      if (input.init == 0) continue;  // the configuration row is for Init alone
      rows->push_back(
          {std::string(exported.name) + " (handling object) / " + input.name,
           [&input, &exported](BadInputTest& t) { CheckHandlePath(t, input, exported); }});
    }
  }
  rows->push_back({"SyncHandle (handling object) / null record", [](BadInputTest& t) {
                     StartHandling(t);
                     EXPECT_EQ(t.lib.SyncHandle(nullptr), 1);
                   }});
  // A memory scan's result has no file to act on: handling fails and touches nothing.
  rows->push_back({"SyncHandle (handling object) / record of a memory scan", [](BadInputTest& t) {
                     StartHandling(t);
                     ScanResultRecord* record =
                         t.lib.SyncScanMem(e2e::kEicar.data(), e2e::kEicar.size(), nullptr);
                     ASSERT_NE(record, nullptr);
                     EXPECT_EQ(t.lib.SyncHandle(record), 0);
                     EXPECT_EQ(record->handleStatus, JZ_STATUS_HANDLE_FAILED);
                     record->Free(record);
                   }});
  rows->push_back({"ASyncHandle (handling object) / null record", [](BadInputTest& t) {
                     StartHandling(t);
                     ExpectAnswer(t.AwaitOne([&](AsyncRequests& r) {
                       t.lib.ASyncHandle(nullptr, AsyncRequests::Deliver, r.User(0));
                     }),
                                  kNoRecord);
                   }});
  rows->push_back({"ASync handling (handling object) / null callback", [](BadInputTest& t) {
                     StartHandling(t);
                     t.lib.ASyncHandleFileA(t.clean_path.c_str(), nullptr, nullptr);
                     t.lib.ASyncHandleFileW(nullptr, nullptr, nullptr);
                     t.lib.ASyncHandle(nullptr, nullptr, nullptr);
                   }});
}

std::vector<Row> AllRows() {
  std::vector<Row> rows;
  for (const PathExport& exported : PathExports()) {
    for (const PathInput& input : PathInputs()) {
      if (exported.family == PathFamily::kConfig && input.init == -1) continue;
      if (exported.family != PathFamily::kConfig &&
          input.name == std::string("configuration text ending at a guard page"))
        continue;
      rows.push_back({std::string(exported.name) + " / " + input.name,
                      [&input, &exported](BadInputTest& t) { CheckPath(t, input, exported); }});
    }
  }
  for (const BufferExport& exported : BufferExports()) {
    for (const BufferInput& input : BufferInputs()) {
      rows.push_back({std::string(exported.name) + " / " + input.name,
                      [&input, &exported](BadInputTest& t) { CheckBuffer(t, input, exported); }});
    }
  }
  rows.push_back({"object functions / unknown id",
                  [](BadInputTest& t) { CheckUnknownId(t, &e2e::kUnknownId); }});
  rows.push_back(
      {"object functions / null id", [](BadInputTest& t) { CheckUnknownId(t, nullptr); }});
  rows.push_back({"object functions / engine id ending at a guard page",
                  [](BadInputTest& t) { CheckGuardedEngineId(t, &GuardedEngineId()); }});
  AddOtherRows(&rows);
  AddLifecycleRows(&rows);
  AddHandlingRows(&rows);
  return rows;
}

TEST_P(BadInputTest, AnswersSoundlyWithoutCrashHangOrLeak) { GetParam().check(*this); }

std::string RowTestName(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  for (const char c : info.param.name)
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryExport, BadInputTest, ::testing::ValuesIn(AllRows()), RowTestName);

}  // namespace
