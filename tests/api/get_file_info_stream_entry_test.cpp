// CGetFileInfo and the recognition object over a file-type module that exports GetTypeEx,
// GetTypeW and GetTypeBufferEx: path queries go through a file stream to GetTypeEx, buffer
// queries to GetTypeBufferEx, each with the module's directory first.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "api/jz_file_recognition_impl.h"
#include "api/result/get_file_info.h"
#include "base/loader/bring_up.h"
#include "get_file_info_probe.h"
#include "hullapi/hullapi_string.h"
#include "standin_access.h"

namespace {

using file_type_probe::kFromGetTypeBufferEx;
using file_type_probe::kFromGetTypeEx;

class StreamEntryTest : public file_type_probe::ProbeTest {
 protected:
  std::string Expected(const std::string& entry, const std::string& arguments) const {
    return entry + " dir=" + Root().ModuleDir() + " " + arguments + " out=0\n";
  }
  static int TypeOf(const std::string& path) {
    return CGetFileInfo::GetInstance()->GetType(Utf8ToW(path.c_str()).c_str());
  }
};

TEST_F(StreamEntryTest, PathQueryReadsTheFileThroughAStreamWithTheModuleDirectoryFirst) {
  const std::string path = Root().Write("sample.bin", "MAGIC123rest");
  EXPECT_EQ(TypeOf(path), kFromGetTypeEx);
  EXPECT_EQ(Root().Calls(), Expected("GetTypeEx", "head=MAGIC123"));
}

TEST_F(StreamEntryTest, FileThatCannotBeOpenedAnswersMinusOneWithoutCallingGetTypeW) {
  EXPECT_EQ(TypeOf(Root().path() + "absent.bin"), -1);
  EXPECT_EQ(Root().Calls(), "");
}

TEST_F(StreamEntryTest, BufferQueryPassesTheModuleDirectoryFirst) {
  const char bytes[] = "abcdef";
  EXPECT_EQ(CGetFileInfo::GetInstance()->GetBufferType(bytes, 6), kFromGetTypeBufferEx);
  EXPECT_EQ(Root().Calls(), Expected("GetTypeBufferEx", "length=6"));
}

TEST_F(StreamEntryTest, NullPathOrBufferAnswersMinusOneWithoutCallingTheModule) {
  CGetFileInfo* info = CGetFileInfo::GetInstance();
  EXPECT_EQ(info->GetType(nullptr), -1);
  EXPECT_EQ(info->GetBufferType(nullptr, 6), -1);
  EXPECT_EQ(Root().Calls(), "");
}

// The first queries of a new singleton come from several threads at once; each is
// answered by the module, and the loading ran once (one module directory for all).
TEST_F(StreamEntryTest, FirstQueriesFromManyThreadsAllReachTheModule) {
  const std::string path = Root().Write("shared.bin", "SHARED");
  constexpr int kThreads = 8;
  std::vector<int> answers(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&answers, &path, i] { answers[i] = TypeOf(path); });
  for (std::thread& thread : threads) thread.join();
  for (int answer : answers) EXPECT_EQ(answer, kFromGetTypeEx);
  std::string expected;
  for (int i = 0; i < kThreads; ++i) expected += Expected("GetTypeEx", "head=SHARED");
  EXPECT_EQ(Root().Calls(), expected);
}

TEST_F(StreamEntryTest, RecognitionObjectAnswersUtf8WideAndBufferQueriesThroughTheModule) {
  const std::string path = Root().Write(
      "gr\xc3\xbc\xc3\x9f"
      "e.bin",
      "UTF8NAME");
  IJZFileRecognition* recognition = new CJzFileRecognitionImpl();
  ASSERT_TRUE(recognition->Init());
  EXPECT_EQ(recognition->GetFileType(path.c_str()), kFromGetTypeEx);
  EXPECT_EQ(recognition->GetFileTypeW(Utf8ToW(path.c_str()).c_str()), kFromGetTypeEx);
  EXPECT_EQ(recognition->GetBufferType("xy", 2), kFromGetTypeBufferEx);
  EXPECT_EQ(recognition->GetFileType(nullptr), -1);
  EXPECT_EQ(Root().Calls(), Expected("GetTypeEx", "head=UTF8NAME") +
                                Expected("GetTypeEx", "head=UTF8NAME") +
                                Expected("GetTypeBufferEx", "length=2"));
  recognition->Release();
}

// The object drops only the reference its own Init took: none after no Init, one after
// several.
TEST_F(StreamEntryTest, ReleaseDropsExactlyTheBaseReferenceThatInitTook) {
  testing_support::StandIn hullbase("libhullbase.so");
  const int stops = hullbase.Count("runtime.stop");
  (new CJzFileRecognitionImpl())->Release();
  IJZFileRecognition* twice = new CJzFileRecognitionImpl();
  ASSERT_TRUE(twice->Init());
  ASSERT_TRUE(twice->Init());
  twice->Release();
  EXPECT_EQ(hullbase.Count("runtime.stop"), stops);  // this test's own reference is left

  IJZFileRecognition* last = new CJzFileRecognitionImpl();
  ASSERT_TRUE(last->Init());
  UninitBase();  // now the object holds the only reference
  last->Release();
  EXPECT_EQ(hullbase.Count("runtime.stop"), stops + 1);
  ASSERT_EQ(InitBase(), 1);  // for TearDown
}

}  // namespace
