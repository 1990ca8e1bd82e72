// INrxModuleConfig of libnrxbase.so and of "module.base": paths of modules and data files.
#include <gtest/gtest.h>

#include <string>

#include "nrx_base.h"
#include "standin_library.h"

namespace standin_test {
namespace {

// The two libraries that serve the same module configuration.
const char* const kConfigLibraries[] = {kNrxBase, kModuleBase};

struct PathCase {
  const wchar_t* id;
  const wchar_t* path;  // relative to the SDK root; null for a null answer
};

// Known ids map to a library under modules/ or, for the scan engine base, under scan/. Ids outside
// the table, ids of data files and null have no path.
const PathCase kModulePaths[] = {
    {NRX_MODULE_BASE, L"modules/libmodule_base.so"},
    {NRX_MODULE_HULLBASE, L"modules/libmodule_hullbase.so"},
    {L"module.filetype", L"modules/libmodule_filetype.so"},  // whether or not the file exists
    {L"module.cloudservice", L"modules/libmodule_cloudservice.so"},
    {L"module.jzscanengbase", L"scan/libmodule_jzscanengbase.so"},
    {L"module.unknown", nullptr},
    {L"file.JzEngConf.xml", nullptr},
    {nullptr, nullptr},
};

// The prefix "file." is cut off and the rest is taken as it stands below conf/, so "file.a.b"
// gives "conf/a.b". An id without exactly that prefix, or with nothing after it, has no path.
const PathCase kFilePaths[] = {
    {L"file.JzEngConf.xml", L"conf/JzEngConf.xml"},
    {L"file.VirusClass.xml", L"conf/VirusClass.xml"},
    {L"file.a.b", L"conf/a.b"},
    {L"file.", nullptr},
    {L"JzEngConf.xml", nullptr},
    {L"files.JzEngConf.xml", nullptr},
    {NRX_MODULE_BASE, nullptr},
    {nullptr, nullptr},
};

class ModuleConfigTest : public StandInTest {
 protected:
  static void ExpectPath(const wchar_t* answer, const wchar_t* expected) {
    if (expected == nullptr) {
      EXPECT_EQ(answer, nullptr);
    } else {
      // Must stop here on null, because building a std::wstring from a null pointer is undefined.
      // The assertion leaves only this helper, so the caller goes on with its next case.
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(std::wstring(answer), WideSdkRoot() + expected);
    }
  }

  // Asks both libraries' configurations for every case of the table.
  template <size_t N>
  static void ExpectPaths(const wchar_t* (INrxModuleConfig::*get)(const wchar_t*),
                          const PathCase (&cases)[N]) {
    for (const char* library : kConfigLibraries) {
      ObjectPtr<INrxModuleConfig> config = Create<INrxModuleConfig>(library, IID_INrxModuleConfig);
      ASSERT_NE(config, nullptr);
      for (const PathCase& entry : cases) {
        SCOPED_TRACE(std::string(library) + " " + TraceText(entry.id));
        // The getter comes in as a member pointer, which lets the one loop check both module and
        // file paths.
        ExpectPath((config.get()->*get)(entry.id), entry.path);
      }
    }
  }
};

TEST_F(ModuleConfigTest, module_paths_follow_the_module_table) {
  ExpectPaths(&INrxModuleConfig::GetModulePath, kModulePaths);
}

TEST_F(ModuleConfigTest, file_paths_lie_in_the_configuration_directory) {
  ExpectPaths(&INrxModuleConfig::GetFilePath, kFilePaths);
}

TEST_F(ModuleConfigTest, answered_paths_stay_valid_while_the_object_lives) {
  ObjectPtr<INrxModuleConfig> config = Create<INrxModuleConfig>(kNrxBase, IID_INrxModuleConfig);
  ASSERT_NE(config, nullptr);
  const wchar_t* module = config->GetModulePath(NRX_MODULE_BASE);
  const wchar_t* file = config->GetFilePath(L"file.JzEngConf.xml");
  // A hundred different file ids make the object answer new paths while the first two pointers are
  // held. If it reused one buffer, or kept the strings where growth moves them, the checks below
  // would read changed or freed memory.
  for (int i = 0; i < 100; ++i) {
    config->GetModulePath(NRX_MODULE_HULLBASE);
    config->GetFilePath((L"file.other" + std::to_wstring(i)).c_str());
  }
  ExpectPath(module, L"modules/libmodule_base.so");
  ExpectPath(file, L"conf/JzEngConf.xml");
}

TEST_F(ModuleConfigTest, unset_sdk_root_answers_null_paths) {
  for (const char* library : kConfigLibraries) {
    SCOPED_TRACE(library);
    ObjectPtr<INrxModuleConfig> config;
    {
      // The variable is unset only while the object is created; the questions come after the scope
      // has ended. Null answers therefore show that the root is taken at creation and not looked
      // up again for each call.
      ScopedSdkRoot root(nullptr);
      config = Create<INrxModuleConfig>(library, IID_INrxModuleConfig);
    }
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetModulePath(NRX_MODULE_BASE), nullptr);
    EXPECT_EQ(config->GetFilePath(L"file.JzEngConf.xml"), nullptr);
  }
}

}  // namespace
}  // namespace standin_test
