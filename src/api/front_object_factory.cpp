/*
 * Decides which factory makes the front's handling and recognition objects: a replaceable slot
 * starts on the built-in factory and can be pointed at another one.
 */
#include "api/front_object_factory.h"

#include <new>
#include <type_traits>

#include "api/jz_file_recognition_impl.h"
#include "base/object/replaceable.h"

namespace {

// The library's own front objects.
class CFrontObjectFactory final : public IFrontObjectFactory {
 public:
  // The leading :: picks the free function; without it the member would call itself without end.
  IJzHandleEx* NewHandleObject() override { return ::NewHandleObject(); }
  IJZFileRecognition* NewFileRecognitionObject() override {
    return new (std::nothrow) CJzFileRecognitionImpl();
  }
};

// Stateless and never destroyed, like the process-wide objects it makes.
CFrontObjectFactory own_factory;
static_assert(std::is_trivially_destructible_v<CFrontObjectFactory>,
              "the library's own factory outlives every user");
Base::CReplaceable<IFrontObjectFactory> factory{own_factory};

}  // namespace

IFrontObjectFactory& FrontObjectFactory() { return factory.Get(); }

void SetFrontObjectFactory(IFrontObjectFactory* installed) { factory.Install(installed); }
