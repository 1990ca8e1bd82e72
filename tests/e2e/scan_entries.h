// Every way a host hands one sample to libjzsdk.so, by its path or by its bytes,
// synchronously or asynchronously, each answering the record's contents.
#ifndef TESTS_E2E_SCAN_ENTRIES_H_
#define TESTS_E2E_SCAN_ENTRIES_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jzsdk_library.h"
#include "scan_answers.h"

namespace e2e {

// One way of handing a sample to the library: by its path or by its bytes.
struct Entry {
  const char* name;
  bool by_path;
  std::function<Answer(JzsdkLibrary&, const std::string& path, const std::string& bytes)> scan;
};

// Makes one asynchronous request and waits for its only answer.
inline Answer AwaitOne(const std::function<void(AsyncRequests&)>& request) {
  AsyncRequests answers(1);
  request(answers);
  if (!answers.WaitForAll()) {
    ADD_FAILURE() << "the request was never answered";
    return Answer{};
  }
  EXPECT_EQ(answers.TimesAnswered(0), 1);
  return answers.InArrivalOrder()[0].second;
}

inline IJzScanInfo PathRequest(const std::string& path) {
  IJzScanInfo request{JZ_SCAN_PATH, 0, {nullptr}, 0};
  request.target.path = path.c_str();
  return request;
}
inline IJzScanInfo BufferRequest(const std::string& bytes) {
  IJzScanInfo request{JZ_SCAN_BUFFER, 0, {nullptr}, bytes.size()};
  request.target.buffer = bytes.data();
  return request;
}
// The wide form of a path made of ASCII and lone bytes 0x80-0xFF (none of them part of a
// UTF-8 sequence): ASCII as itself, each lone byte as the character U+DC00 + byte that a
// W caller writes for it.
inline std::wstring Wide(const std::string& path) {
  std::wstring wide;
  for (const unsigned char byte : path)
    wide += static_cast<wchar_t>(byte < 0x80 ? byte : 0xDC00 + byte);
  return wide;
}

// All entries: synchronous first, then asynchronous.
inline const std::vector<Entry>& Entries() {
  using Lib = JzsdkLibrary;
  using Bytes = const std::string&;
  static const std::vector<Entry> entries = {
      {"SyncScanFileA", true,
       [](Lib& lib, Bytes path, Bytes) {
         return ReadAnswer(lib.SyncScanFileA(path.c_str(), nullptr));
       }},
      {"SyncScanFileW", true,
       [](Lib& lib, Bytes path, Bytes) {
         return ReadAnswer(lib.SyncScanFileW(Wide(path).c_str(), nullptr));
       }},
      {"SyncScanStream path", true,
       [](Lib& lib, Bytes path, Bytes) {
         IJzScanInfo request = PathRequest(path);
         return ReadAnswer(lib.SyncScanStream(&request));
       }},
      {"SyncScanMem", false,
       [](Lib& lib, Bytes, Bytes bytes) {
         return ReadAnswer(lib.SyncScanMem(bytes.data(), bytes.size(), nullptr));
       }},
      {"SyncScanStream buffer", false,
       [](Lib& lib, Bytes, Bytes bytes) {
         IJzScanInfo request = BufferRequest(bytes);
         return ReadAnswer(lib.SyncScanStream(&request));
       }},
      {"ASyncScanFileA", true,
       [](Lib& lib, Bytes path, Bytes) {
         return AwaitOne([&](AsyncRequests& r) {
           lib.ASyncScanFileA(path.c_str(), nullptr, AsyncRequests::Deliver, r.User(0));
         });
       }},
      {"ASyncScanFileW", true,
       [](Lib& lib, Bytes path, Bytes) {
         return AwaitOne([&](AsyncRequests& r) {
           lib.ASyncScanFileW(Wide(path).c_str(), nullptr, AsyncRequests::Deliver, r.User(0));
         });
       }},
      {"ASyncScanStream path", true,
       [](Lib& lib, Bytes path, Bytes) {
         IJzScanInfo request = PathRequest(path);
         return AwaitOne([&](AsyncRequests& r) {
           lib.ASyncScanStream(&request, AsyncRequests::Deliver, r.User(0));
         });
       }},
      {"ASyncScanMem", false,
       [](Lib& lib, Bytes, Bytes bytes) {
         return AwaitOne([&](AsyncRequests& r) {
           lib.ASyncScanMem(bytes.data(), bytes.size(), nullptr, AsyncRequests::Deliver, r.User(0));
         });
       }},
      {"ASyncScanStream buffer", false,
       [](Lib& lib, Bytes, Bytes bytes) {
         IJzScanInfo request = BufferRequest(bytes);
         return AwaitOne([&](AsyncRequests& r) {
           lib.ASyncScanStream(&request, AsyncRequests::Deliver, r.User(0));
         });
       }},
  };
  return entries;
}

// The entry called `name`.
inline const Entry& EntryNamed(const std::string& name) {
  for (const Entry& entry : Entries()) {
    if (name == entry.name) return entry;
  }
  ADD_FAILURE() << "no entry " << name;
  return Entries()[0];
}

}  // namespace e2e

#endif  // TESTS_E2E_SCAN_ENTRIES_H_
