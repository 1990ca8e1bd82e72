// Every object the library hands to plug-ins answers QueryInterface with a null out
// pointer as an invalid argument, writing nothing and taking no reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/threads/post_result_task.h"
#include "item_test_support.h"
#include "scan/tasks/net_scan_task.h"
#include "scan/tasks/scan_task.h"

namespace {

using testing_support::ItemTest;

struct QueriedObject {
  std::string name;
  _nrx_smart_ptr_t<ISmartUnknown> object;
};

// The object's ISmartUnknown part, reached by query, with one reference of its own.
template <class I>
_nrx_smart_ptr_t<ISmartUnknown> AsUnknown(const _nrx_smart_ptr_t<I>& object) {
  _nrx_smart_ptr_t<ISmartUnknown> unknown;
  unknown = object;
  return unknown;
}

_nrx_smart_ptr_t<ITask> NewTask(HRESULT (*make)(_nrx_smart_ptr_t<ITask>&)) {
  _nrx_smart_ptr_t<ITask> task;
  EXPECT_EQ(make(task), NRX_S_OK);
  return task;
}

using NullOutQueryTest = ItemTest;

TEST_F(NullOutQueryTest, QueryInterfaceWithANullOutAnswersInvalidArgumentAndTakesNoReference) {
  std::vector<QueriedObject> objects;
  objects.push_back({"scan item", AsUnknown(NewItem())});
  objects.push_back({"file content", AsUnknown(NewContent())});
  objects.push_back({"property bag", AsUnknown(MakeASBundle())});
  objects.push_back({"scan task", AsUnknown(NewTask([](_nrx_smart_ptr_t<ITask>& t) {
                       return MakeObject<CScanTask>(t);
                     }))});
  objects.push_back({"net scan task", AsUnknown(NewTask([](_nrx_smart_ptr_t<ITask>& t) {
                       return MakeObject<CNetScanTask>(t);
                     }))});
  objects.push_back({"result-posting task", AsUnknown(NewTask([](_nrx_smart_ptr_t<ITask>& t) {
                       return MakeObject<CPostResultTask>(t, std::function<void()>([] {}));
                     }))});
  for (QueriedObject& entry : objects) {
    ASSERT_TRUE(entry.object) << entry.name;
    ISmartUnknown* unknown = entry.object.Get();
    // Answered and unanswered ids alike: the out pointer is tested first.
    for (const IID* iid : {&IID_ISmartUnknown, &IID_IJZScanItem, &IID_ITask, &IID_IASBundle}) {
      EXPECT_EQ(unknown->QueryInterface(*iid, nullptr), NRX_E_INVALIDARG) << entry.name;
    }
    EXPECT_EQ(unknown->AddRef(), 2u) << entry.name << ": a reference was taken";
    unknown->Release();
  }
}

}  // namespace
