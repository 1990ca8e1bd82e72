// CreateNrxObject of every stand-in library, and the reference counting and interface
// lookup of the objects it makes.
#include <gtest/gtest.h>

#include "nrx_base.h"
#include "nrx_file.h"
#include "nrx_hash.h"
#include "nrx_log.h"
#include "nrx_task.h"
#include "nrx_xml.h"
#include "standin_library.h"

namespace standin_test {
namespace {

struct Creatable {
  const char* library;
  const IID* iid;
  const char* label;
};

// Every object the library asks the stand-ins for.
const Creatable kCreatable[] = {
    {kHullBase, &IID_INrxRuntime, "runtime"},
    {kHullBase, &IID_NrxHullBaseObject, "hull base object"},
    {kNrxBase, &IID_INrxModuleLoader, "module loader"},
    {kNrxBase, &IID_INrxModuleConfig, "loader's module config"},
    {kNrxBase, &IID_INrxUtils, "loader's utils"},
    {kNrxBase, &IID_NrxLoaderObjectA, "loader object A"},
    {kNrxBase, &IID_NrxLoaderObjectB, "loader object B"},
    {kModuleBase, &IID_INrxStartup, "startup"},
    {kModuleBase, &IID_INrxUtils, "module's utils"},
    {kModuleBase, &IID_INrxModuleConfig, "module's module config"},
    {kModuleBase, &IID_ISpecialValue, "special value"},
    {kModuleBase, &IID_INrxMemoryPool, "memory pool"},
    {kModuleBase, &IID_INrxMemHash, "memory hash"},
    {kModuleBase, &IID_INrxFileHash, "file hash"},
    {kModuleBase, &IID_IThreadPool, "worker pool"},
    {kModuleBase, &IID_INrxLog, "log"},
    {kModuleBase, &IID_INrxFile, "file"},
    {kModuleBase, &IID_INrxXmlDocument, "XML document"},
    {kModuleBase, &IID_NrxBaseModuleObject, "base module object"},
    {kModuleHullBase, &IID_NrxHullModuleObject, "hull module object"},
};

// For each library, an id that another library serves and this one does not.
const Creatable kForeign[] = {
    {kHullBase, &IID_INrxUtils, "hull base"},
    {kNrxBase, &IID_INrxRuntime, "nrx base"},
    {kModuleBase, &IID_INrxModuleLoader, "module.base"},
    {kModuleHullBase, &IID_NrxHullBaseObject, "module.hullbase"},
};

const char* const kLibraries[] = {kHullBase, kNrxBase, kModuleBase, kModuleHullBase};

// An arbitrary address that is only compared and never dereferenced. It shows whether a call wrote
// to its out parameter or left it alone.
void* const kSentinel = reinterpret_cast<void*>(0x1234);

using CreationTest = StandInTest;

TEST_F(CreationTest, known_id_gives_a_counted_object_that_answers_its_ids) {
  for (const Creatable& entry : kCreatable) {
    SCOPED_TRACE(entry.label);
    void* raw = nullptr;
    ASSERT_EQ(CreateRaw(entry.library, entry.iid, &raw), NRX_S_OK);
    ASSERT_NE(raw, nullptr);
    auto* object = static_cast<ISmartUnknown*>(raw);

    void* same = nullptr;
    EXPECT_EQ(object->QueryInterface(*entry.iid, &same), NRX_S_OK);
    // Asking for its own id or for the root interface must give the very pointer that creation
    // returned, which is also what makes the cast from void* above valid.
    EXPECT_EQ(same, raw);
    void* root = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_ISmartUnknown, &root), NRX_S_OK);
    EXPECT_EQ(root, raw);
    // Needs an id that the object does not serve. The memory hash serves the usual choice itself,
    // so that one entry is asked for the utils instead.
    void* other = kSentinel;
    EXPECT_EQ(object->QueryInterface(
                  IID_INrxMemHash == *entry.iid ? IID_INrxUtils : IID_INrxMemHash, &other),
              NRX_E_NOINTERFACE);
    // A refused query leaves the out parameter alone, unlike a refused creation, which sets it to
    // null.
    EXPECT_EQ(other, kSentinel);

    // Created with one reference, plus the two the queries added.
    EXPECT_EQ(object->AddRef(), 4u);
    EXPECT_EQ(object->Release(), 3u);
    EXPECT_EQ(object->Release(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);  // the sanitizer catches a double delete or a leak
  }
}

TEST_F(CreationTest, unknown_id_answers_no_interface_and_clears_out) {
  for (const Creatable& entry : kForeign) {
    SCOPED_TRACE(entry.label);
    // Starts out non-null, so the null seen afterwards must have been written by the refused call.
    void* out = kSentinel;
    EXPECT_EQ(CreateRaw(entry.library, entry.iid, &out), NRX_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(CreationTest, null_id_or_out_is_an_invalid_argument) {
  for (const char* library : kLibraries) {
    SCOPED_TRACE(library);
    void* out = kSentinel;
    EXPECT_EQ(CreateRaw(library, nullptr, &out), NRX_E_INVALIDARG);
    // The id is a valid pointer here, so the null out parameter alone has to cause the refusal.
    EXPECT_EQ(CreateRaw(library, &IID_ISmartUnknown, nullptr), NRX_E_INVALIDARG);
  }
}

TEST_F(CreationTest, each_creation_makes_a_separate_object) {
  ObjectPtr<INrxUtils> first = Create<INrxUtils>(kNrxBase, IID_INrxUtils);
  ObjectPtr<INrxUtils> second = Create<INrxUtils>(kNrxBase, IID_INrxUtils);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Both objects are still held at this point. Had the first been released, the second could have
  // been given the same address.
  EXPECT_NE(first.get(), second.get());
}

}  // namespace
}  // namespace standin_test
