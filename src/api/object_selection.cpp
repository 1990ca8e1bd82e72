/*
 * Maps an interface id to an object kind by searching a constant table, in which the scan engine
 * and the handle kinds have two ids each.
 */
#include "api/object_selection.h"

#include <cstring>

#include "jzsdk/jzsdk.h"

namespace {

// The lookup reads sizeof(entry.id) bytes from the caller's pointer, so padding in the struct
// would make it read past a 16-byte id.
static_assert(sizeof(JzInterfaceId) == 16, "an interface id is 16 bytes in GUID layout");

struct KindId {
  JzInterfaceId id;
  JzObjectKind kind;
};

// In the order ids are tested.
constexpr KindId kKindIds[] = {
    {JZ_IID_SCAN_ENGINE, JzObjectKind::kScanEngine},
    {JZ_IID_SCAN_ENGINE_EX, JzObjectKind::kScanEngine},
    {JZ_IID_HANDLE, JzObjectKind::kHandle},
    {JZ_IID_HANDLE_EX, JzObjectKind::kHandle},
    {JZ_IID_FILE_RECOGNITION, JzObjectKind::kFileRecognition},
};

}  // namespace

JzObjectKind SelectObjectKind(const void* iid) {
  if (iid == nullptr) return JzObjectKind::kNone;
  for (const KindId& entry : kKindIds)
    if (std::memcmp(iid, &entry.id, sizeof(entry.id)) == 0) return entry.kind;
  return JzObjectKind::kNone;
}
