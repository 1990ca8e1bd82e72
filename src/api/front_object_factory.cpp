#include "api/front_object_factory.h"

#include <atomic>
#include <new>

#include "api/jz_file_recognition_impl.h"

namespace {

// The library's own front objects.
class CFrontObjectFactory final : public IFrontObjectFactory {
 public:
  IJzHandleEx* NewHandleObject() override { return ::NewHandleObject(); }
  IJZFileRecognition* NewFileRecognitionObject() override {
    return new (std::nothrow) CJzFileRecognitionImpl();
  }
};

CFrontObjectFactory own_factory;
std::atomic<IFrontObjectFactory*> installed_factory{nullptr};

}  // namespace

IFrontObjectFactory& FrontObjectFactory() {
  IFrontObjectFactory* factory = installed_factory.load();
  return factory != nullptr ? *factory : own_factory;
}

void SetFrontObjectFactory(IFrontObjectFactory* factory) { installed_factory.store(factory); }
