// INrxModuleLoader of libnrxbase.so: module ids to module libraries under the SDK root.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "nrx_base.h"
#include "standin_library.h"

namespace standin_test {
namespace {

class ModuleLoaderTest : public StandInTest {
 protected:
  // Makes a new loader on each call, so a test can create one while a ScopedSdkRoot is in force.
  ObjectPtr<INrxModuleLoader> NewLoader() {
    return Create<INrxModuleLoader>(kNrxBase, IID_INrxModuleLoader);
  }
};

struct BuiltModule {
  const wchar_t* module_id;
  const char* library;  // relative to the SDK root
  const IID* iid;       // an object the module makes
};

const BuiltModule kBuiltModules[] = {
    {NRX_MODULE_BASE, kModuleBase, &IID_INrxStartup},
    {NRX_MODULE_HULLBASE, kModuleHullBase, &IID_NrxHullModuleObject},
};

TEST_F(ModuleLoaderTest, known_module_gives_the_handle_of_its_library) {
  ObjectPtr<INrxModuleLoader> loader = NewLoader();
  ASSERT_NE(loader, nullptr);
  for (const BuiltModule& module : kBuiltModules) {
    SCOPED_TRACE(module.library);
    void* handle = loader->LoadModule(module.module_id);
    ASSERT_NE(handle, nullptr);
    // RTLD_NOLOAD loads nothing: it gives a handle only if the library is already in the process,
    // and it is the same handle for the same library. Equality thus proves that LoadModule opened
    // this very file.
    EXPECT_EQ(handle, dlopen((SdkRoot() + module.library).c_str(), RTLD_NOW | RTLD_NOLOAD));
    dlclose(handle);  // drops only the reference RTLD_NOLOAD took

    auto create = reinterpret_cast<NrxCreateObjectFn>(dlsym(handle, NRX_CREATE_OBJECT_SYMBOL));
    ASSERT_NE(create, nullptr);
    void* object = nullptr;
    ASSERT_EQ(create(module.iid, &object), NRX_S_OK);
    // Gives up the reference that came with the creation, or the object would leak.
    static_cast<ISmartUnknown*>(object)->Release();
  }
}

TEST_F(ModuleLoaderTest, unknown_or_null_module_id_answers_null) {
  ObjectPtr<INrxModuleLoader> loader = NewLoader();
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->LoadModule(L"module.unknown"), nullptr);
  // A mere beginning of a known id must not match it.
  EXPECT_EQ(loader->LoadModule(L"module.bas"), nullptr);
  EXPECT_EQ(loader->LoadModule(L""), nullptr);
  EXPECT_EQ(loader->LoadModule(nullptr), nullptr);
}

TEST_F(ModuleLoaderTest, missing_library_file_answers_null) {
  // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char directory[] = "/tmp/standin_empty_root_XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string empty_root = std::string(directory) + "/";
  ObjectPtr<INrxModuleLoader> loader;
  {
    // The root is valid and absolute but holds no modules, so the id is known and only the file is
    // missing.
    ScopedSdkRoot root(empty_root.c_str());
    loader = NewLoader();
  }
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->LoadModule(NRX_MODULE_BASE), nullptr);
  rmdir(directory);
}

TEST_F(ModuleLoaderTest, unset_or_relative_sdk_root_answers_null) {
  const char* const roots[] = {nullptr, "", "relative/sdk/"};
  for (const char* value : roots) {
    // A null pointer cannot be streamed as text, hence the word for the unset case.
    SCOPED_TRACE(value == nullptr ? "unset" : value);
    ObjectPtr<INrxModuleLoader> loader;
    {
      ScopedSdkRoot root(value);
      loader = NewLoader();
    }
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->LoadModule(NRX_MODULE_BASE), nullptr);
  }
}

TEST_F(ModuleLoaderTest, every_load_call_is_counted) {
  ObjectPtr<INrxModuleLoader> loader = NewLoader();
  ASSERT_NE(loader, nullptr);
  // Earlier tests may have raised the count already, so only the difference matters. The failed
  // load of an unknown module counts like the successful one, which makes two.
  const int loads = EventCount(kNrxBase, "loader.load");
  loader->LoadModule(NRX_MODULE_BASE);
  loader->LoadModule(L"module.unknown");
  EXPECT_EQ(EventCount(kNrxBase, "loader.load"), loads + 2);
}

}  // namespace
}  // namespace standin_test
