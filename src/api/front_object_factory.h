// How the front makes the handling and file-type recognition objects that the exported
// functions hand out (GetInstance and CreateInstance).
#ifndef API_FRONT_OBJECT_FACTORY_H_
#define API_FRONT_OBJECT_FACTORY_H_

#include "jzsdk/jzsdk.h"

// Makes the front objects that the pipeline knows nothing of; a seam of its own, beside
// the scan pipeline's (IScanPipeline), so that the front's tests can hand out recorded
// objects. Each object is made with new and deleted by its own Release.
class IFrontObjectFactory {
 public:
  // A new handling object, or null when none can be made: GetInstance then leaves the kind
  // absent (answering 0) and CreateInstance answers 1.
  virtual IJzHandleEx* NewHandleObject() = 0;
  // A new file-type recognition object, not initialised; null when none can be made.
  virtual IJZFileRecognition* NewFileRecognitionObject() = 0;

 protected:
  ~IFrontObjectFactory() = default;
};

// The factory the front uses: the one last given to SetFrontObjectFactory, else the
// library's own (NewHandleObject below and CJzFileRecognitionImpl). Safe for concurrent use.
IFrontObjectFactory& FrontObjectFactory();
// Makes `factory` the one in use; null gives back the library's own. For tests: REQUIRES
// no front object is being made meanwhile, and `factory` outlives its use.
void SetFrontObjectFactory(IFrontObjectFactory* factory);

// The library's own handling object, as IFrontObjectFactory::NewHandleObject answers it;
// defined beside CJzHandleImpl.
IJzHandleEx* NewHandleObject();

#endif  // API_FRONT_OBJECT_FACTORY_H_
