// This build has no handling object: its creation answers null, as when an allocation
// fails, so the handling interface ids answer as for a failed creation.
#include "api/front_object_factory.h"

IJzHandleEx* NewHandleObject() { return nullptr; }
