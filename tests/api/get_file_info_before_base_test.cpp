// A CGetFileInfo made by a type query before the base library was ever up finds nothing,
// and loads the module once the base library is up. The module exports GetTypeEx alone,
// which is enough for path queries. One test: it needs a process where nothing brought the
// base library up before.
#include <gtest/gtest.h>

#include <string>

#include "api/jz_file_recognition_impl.h"
#include "api/result/get_file_info.h"
#include "get_file_info_probe.h"

namespace {

TEST(GetFileInfoBeforeBaseTest, QueriesBeforeTheBaseLibraryIsUpAnswerMinusOneThenTheModule) {
  file_type_probe::ProbeSdkRoot root;
  ASSERT_TRUE(root.linked());
  ASSERT_TRUE(root.InstallProbe(PROBE_PATH));
  const std::string path = root.Write("early.bin", "EARLY");

  IJZFileRecognition* recognition = new CJzFileRecognitionImpl();
  EXPECT_EQ(recognition->GetFileType(path.c_str()), -1);
  EXPECT_EQ(recognition->GetBufferType("ab", 2), -1);
  CGetFileInfo* made_early = CGetFileInfo::GetInstance();
  ASSERT_NE(made_early, nullptr);

  ASSERT_TRUE(recognition->Init());
  EXPECT_EQ(CGetFileInfo::GetInstance(), made_early);  // the same singleton loads now
  EXPECT_EQ(recognition->GetFileType(path.c_str()), file_type_probe::kFromGetTypeEx);
  EXPECT_EQ(recognition->GetBufferType("ab", 2), -1);  // no buffer entry
  EXPECT_EQ(root.Calls(), "GetTypeEx dir=" + root.ModuleDir() + " head=EARLY out=0\n");
  recognition->Release();
}

}  // namespace
