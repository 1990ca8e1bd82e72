// Without a file-type module every query answers -1, also after the module is installed,
// for as long as the base library stays up; a CGetFileInfo made after the next bring-up
// finds it.
#include <gtest/gtest.h>

#include <string>

#include "api/result/get_file_info.h"
#include "base/loader/bring_up.h"
#include "get_file_info_probe.h"

namespace {

TEST(GetFileInfoNoModuleTest, ModuleInstalledLaterIsFoundOnlyAfterTheNextBringUp) {
  file_type_probe::ProbeSdkRoot root;
  ASSERT_TRUE(root.linked());
  const std::string path = root.Write("sample.bin", "SAMPLE");
  const std::wstring wide(path.begin(), path.end());

  ASSERT_EQ(InitBase(), 1);
  EXPECT_EQ(CGetFileInfo::GetInstance()->GetType(wide.c_str()), -1);
  EXPECT_EQ(CGetFileInfo::GetInstance()->GetBufferType("ab", 2), -1);
  ASSERT_TRUE(root.InstallProbe(PROBE_PATH));
  EXPECT_EQ(CGetFileInfo::GetInstance()->GetType(wide.c_str()), -1);
  EXPECT_EQ(CGetFileInfo::GetInstance()->GetBufferType("ab", 2), -1);
  UninitBase();

  ASSERT_EQ(InitBase(), 1);
  EXPECT_EQ(CGetFileInfo::GetInstance()->GetType(wide.c_str()), file_type_probe::kFromGetTypeEx);
  UninitBase();
}

}  // namespace
