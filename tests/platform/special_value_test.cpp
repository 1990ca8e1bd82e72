// ISpecialValue of "module.base": the installation's directories, the module location and
// file extensions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nrx_base.h"
#include "standin_library.h"

namespace standin_test {
namespace {

using SpecialValueTest = ObjectTest<ISpecialValue, kModuleBase, IID_ISpecialValue>;

struct DirectoryCase {
  const char* label;
  uint32_t id;
  // An empty text stands for the root itself, which is a different expectation from null.
  const wchar_t* under_root;  // null: a null answer
};

const DirectoryCase kDirectories[] = {
    {"product", NRX_SPECIAL_PRODUCT_DIR, L""},
    {"configuration", NRX_SPECIAL_CONFIG_DIR, L"conf/"},
    {"log", NRX_SPECIAL_MODULE_DIR, L"log/"},
    {"unknown id", 0x200003, nullptr},
    {"location id is no value", NRX_SPECIAL_MODULE_LOCATION, nullptr},
};

TEST_F(SpecialValueTest, directories_lie_under_the_sdk_root_and_stay_put) {
  bool create = true;
  for (const DirectoryCase& entry : kDirectories) {
    SCOPED_TRACE(entry.label);
    // The pointer is kept because the second call must return the same address, not merely equal
    // text.
    const wchar_t* first = object_->GetValue(entry.id, &create);
    if (entry.under_root == nullptr) {
      EXPECT_EQ(first, nullptr);
      // A null answer ends the case here, before a std::wstring would be built from it.
      continue;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::wstring(first), WideSdkRoot() + entry.under_root);
    EXPECT_EQ(object_->GetValue(entry.id, &create), first);
  }
}

TEST_F(SpecialValueTest, header_helpers_reach_the_directories) {
  EXPECT_EQ(std::wstring(object_->GetProductDir()), WideSdkRoot());
  EXPECT_EQ(std::wstring(object_->GetConfigDir()), WideSdkRoot() + L"conf/");
  EXPECT_EQ(std::wstring(object_->GetModuleDir()), WideSdkRoot() + L"log/");
}

TEST_F(SpecialValueTest, module_location_is_the_sdk_root_when_it_fits) {
  const std::wstring root = WideSdkRoot();
  // The extra element is for the terminator: a root of 10 characters needs a capacity of 11.
  const int fits = static_cast<int>(root.size()) + 1;
  // The filler is not zero, so the terminator that ends the text below has to come from Query.
  std::vector<wchar_t> buffer(fits, L'X');
  EXPECT_EQ(object_->Query(NRX_SPECIAL_MODULE_LOCATION, &buffer, buffer.data(), fits), NRX_S_OK);
  EXPECT_EQ(std::wstring(buffer.data()), root);

  // One element less leaves no room for the terminator. Any failure code is accepted here.
  EXPECT_TRUE(
      NrxFailed(object_->Query(NRX_SPECIAL_MODULE_LOCATION, &buffer, buffer.data(), fits - 1)));

  wchar_t location[NRX_MODULE_LOCATION_CAPACITY];
  ASSERT_TRUE(object_->QueryModuleLocation(nullptr, location));
  EXPECT_EQ(std::wstring(location), root);
}

// The product directory is answered by GetValue, yet the same id passed to Query is refused, even
// with a buffer of full capacity.
TEST_F(SpecialValueTest, other_query_commands_are_not_implemented) {
  wchar_t buffer[NRX_MODULE_LOCATION_CAPACITY];
  EXPECT_EQ(object_->Query(NRX_SPECIAL_PRODUCT_DIR, nullptr, buffer, NRX_MODULE_LOCATION_CAPACITY),
            NRX_E_NOTIMPL);
}

struct ExtensionCase {
  const wchar_t* path;
  const wchar_t* extension;  // null: a null answer
};

// Only the last dot after the last slash counts: "archive.tar.gz" gives "gz", while the dot in
// "/scan.d/noextension" belongs to a directory and gives an empty text. Letter case is kept, a
// leading dot counts like any other, and an empty path gives an empty text where a null path gives
// null.
const ExtensionCase kExtensions[] = {
    {L"/scan/report.txt", L"txt"},
    {L"/scan/archive.tar.gz", L"gz"},
    {L"report.TXT", L"TXT"},
    {L"/scan/noextension", L""},
    {L"/scan.d/noextension", L""},
    {L"/scan/.profile", L"profile"},
    {L"/scan/trailing.", L""},
    {L"/scan/dir/", L""},
    {L"", L""},
    {L"/scan/\u4e2d\u6587.\u6587\u4ef6", L"\u6587\u4ef6"},
    {nullptr, nullptr},
};

TEST_F(SpecialValueTest, file_extension_is_the_text_after_the_last_dot_of_the_name) {
  for (const ExtensionCase& entry : kExtensions) {
    SCOPED_TRACE(TraceText(entry.path));
    const wchar_t* answer = object_->GetFileExtension(entry.path);
    if (entry.extension == nullptr) {
      EXPECT_EQ(answer, nullptr);
    } else {
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(std::wstring(answer), entry.extension);
    }
  }
}

TEST_F(SpecialValueTest, unset_sdk_root_answers_null_directories_and_fails_the_location) {
  ObjectPtr<ISpecialValue> values;
  {
    // The variable is unset only while the object is made and names the root again at the closing
    // brace. The null answers below therefore show that the object goes by the root it found at
    // creation. The fixture's object_ was made earlier, with the root set, and would not serve
    // here.
    ScopedSdkRoot root(nullptr);
    values = Create<ISpecialValue>(kModuleBase, IID_ISpecialValue);
  }
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->GetProductDir(), nullptr);
  EXPECT_EQ(values->GetConfigDir(), nullptr);
  EXPECT_EQ(values->GetModuleDir(), nullptr);
  wchar_t location[NRX_MODULE_LOCATION_CAPACITY];
  EXPECT_FALSE(values->QueryModuleLocation(nullptr, location));
  // File extensions do not depend on the root, so they still work.
  EXPECT_EQ(std::wstring(values->GetFileExtension(L"a.b")), L"b");
}

}  // namespace
}  // namespace standin_test
