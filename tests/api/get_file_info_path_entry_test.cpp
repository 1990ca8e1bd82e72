// CGetFileInfo over file-type modules without GetTypeEx: GetTypeExW (with the module's
// directory) is chosen over GetTypeW, and GetTypeBuffer answers buffers when
// GetTypeBufferEx is missing. Built twice: with GetTypeExW, GetTypeW and GetTypeBuffer, and
// with GetTypeW alone.
#include <gtest/gtest.h>

#include <string>

#include "api/result/get_file_info.h"
#include "get_file_info_probe.h"

namespace {

using PathEntryTest = file_type_probe::ProbeTest;

// The module gets the path as given; it need not exist, the module decides.
TEST_F(PathEntryTest, PathQueryGoesToThePreferredPathEntry) {
  const std::string path = Root().path() + "absent.bin";
  const std::wstring wide(path.begin(), path.end());
  const int type = CGetFileInfo::GetInstance()->GetType(wide.c_str());
#ifdef PROBE_GET_TYPE_EX_W
  EXPECT_EQ(type, file_type_probe::kFromGetTypeExW);
  EXPECT_EQ(Root().Calls(), "GetTypeExW dir=" + Root().ModuleDir() + " path=" + path + " out=0\n");
#else
  EXPECT_EQ(type, file_type_probe::kFromGetTypeW);
  EXPECT_EQ(Root().Calls(), "GetTypeW path=" + path + " out=0\n");
#endif
}

TEST_F(PathEntryTest, BufferQueryGoesToGetTypeBufferOrAnswersMinusOneWithoutIt) {
  const int type = CGetFileInfo::GetInstance()->GetBufferType("abc", 3);
#ifdef PROBE_GET_TYPE_BUFFER
  EXPECT_EQ(type, file_type_probe::kFromGetTypeBuffer);
  EXPECT_EQ(Root().Calls(), "GetTypeBuffer length=3 out=0\n");
#else
  EXPECT_EQ(type, -1);
  EXPECT_EQ(Root().Calls(), "");
#endif
}

}  // namespace
