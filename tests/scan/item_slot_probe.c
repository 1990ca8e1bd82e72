/* The slot probe: the tables of the scan item and the file content as an engine plug-in
 * sees them, one function pointer per slot in table order, each taking the object first. */
#include "item_slot_probe.h"

#include <stdbool.h>
#include <stddef.h>

/* Keeps the two probe functions visible to dlsym even when the module is built with hidden
   symbols. */
#define PROBE_EXPORT __attribute__((visibility("default")))

/* Signed, so that widening to the 64-bit answer keeps the sign: -1 stays -1. The slots that return
   uint32_t are widened with zeros instead. */
typedef int32_t Code;

/* The position of a member is its slot number, counted from 0, so AddRef is slot 0 and
   SetSubstreamHandleResult is slot 30. Moving a member makes the probe call a different function
   through the wrong signature. */
typedef struct ItemTable {
  uint32_t (*AddRef)(void* self);
  uint32_t (*Release)(void* self);
  Code (*QueryInterface)(void* self, const void* iid, void** out);
  Code (*GetName)(void* self, wchar_t* buffer, uint32_t* capacity);
  Code (*Reserved1)(void* self);
  Code (*Reserved2)(void* self);
  Code (*GetBasicInfo)(void* self, void** out);
  Code (*Reserved3)(void* self);
  Code (*Reserved4)(void* self);
  Code (*GetScanResult)(void* self, void** out);
  Code (*GetScannerResult)(void* self, int32_t engine_id, void** out);
  uint32_t (*GetScannerCount)(void* self);
  Code (*Reserved5)(void* self);
  void* (*GetUserData)(void* self);
  Code (*SetUserData)(void* self, void* data);
  /* Returns a pointer, unlike most reserved slots. Declared as Code, it would lose the upper half
     of the value on a 64-bit platform. */
  void* (*Reserved6)(void* self);
  Code (*Reserved7)(void* self);
  void* (*Reserved8)(void* self);
  Code (*SetName)(void* self, const wchar_t* name, uint32_t length);
  Code (*Reserved9)(void* self);
  Code (*GetContent)(void* self, void** out);
  Code (*SetContent)(void* self, void* content);
  uint32_t (*GetFlags)(void* self);
  Code (*SetFlags)(void* self, uint32_t flags);
  Code (*SetExtraInfo)(void* self, void* source);
  Code (*Reserved10)(void* self);
  Code (*SetBasicInfo)(void* self, void* source);
  Code (*Reserved11)(void* self);
  Code (*SetScanResult)(void* self, void* source);
  Code (*AddScannerResult)(void* self, int32_t engine_id, void* source);
  Code (*SetSubstreamHandleResult)(void* self, void* source);
} ItemTable;

typedef struct ContentTable {
  uint32_t (*AddRef)(void* self);
  uint32_t (*Release)(void* self);
  Code (*QueryInterface)(void* self, const void* iid, void** out);
  Code (*SetPath)(void* self, const wchar_t* path);
  uint32_t (*GetKind)(void* self);
  Code (*GetStream)(void* self, void** out);
  Code (*ResetStream)(void* self, void* unused);
  Code (*GetBuffer)(void* self, const uint8_t** out);
  uint32_t (*GetBufferSize)(void* self);
  Code (*Reserved1)(void* self);
  Code (*GetPath)(void* self, const wchar_t** out, bool raw);
  void* (*Reserved2)(void* self);
} ContentTable;

/* With 8-byte pointers the item table must take 31 * 8 = 248 bytes. This catches a slot that was
   added or dropped, but not two that were swapped; the answers compared in the tests are there for
   that. */
_Static_assert(sizeof(ItemTable) == kJzItemSlotCount * sizeof(void*), "one pointer per slot");
_Static_assert(sizeof(ContentTable) == kJzContentSlotCount * sizeof(void*), "one pointer per slot");

/* An interface pointer is the address of the pointer to its table. */
static const ItemTable* ItemSlots(void* item) { return *(const ItemTable* const*)item; }
static const ContentTable* ContentSlots(void* content) {
  return *(const ContentTable* const*)content;
}

static int64_t Pointer(const void* pointer) { return (int64_t)(intptr_t)pointer; }

/* Slots without an out pointer then show null, and so does a getter that fails without storing
   anything. */
static void ClearAnswers(JzSlotAnswer* answers, int count) {
  for (int slot = 0; slot < count; ++slot) {
    answers[slot].answer = 0;
    answers[slot].out = NULL;
  }
}

/* Runs strictly in table order, and the tests rely on it: each getter comes before the setter of
   the same value, so its answer shows the item as the test left it, while the setters' effects are
   found on the item afterwards. */
PROBE_EXPORT void JzProbeItemSlots(void* item, JzItemProbeArgs* args, JzSlotAnswer* answers) {
  const ItemTable* t = ItemSlots(item);
  ClearAnswers(answers, kJzItemSlotCount);
  /* AddRef goes first, so the Release in the next slot gives back only that reference and not the
     one the test holds. */
  answers[0].answer = t->AddRef(item);
  answers[1].answer = t->Release(item);
  answers[2].answer = t->QueryInterface(item, args->iid, &answers[2].out);
  /* Released through the table of the returned pointer itself. The address stays in the answer for
     comparison only, and the caller must not release it again. */
  if (answers[2].out != NULL) ItemSlots(answers[2].out)->Release(answers[2].out);
  /* The capacity is read and written in place, so the caller finds the new value in args. */
  answers[3].answer = t->GetName(item, args->name_buffer, &args->name_capacity);
  answers[4].answer = t->Reserved1(item);
  answers[5].answer = t->Reserved2(item);
  answers[6].answer = t->GetBasicInfo(item, &answers[6].out);
  answers[7].answer = t->Reserved3(item);
  answers[8].answer = t->Reserved4(item);
  answers[9].answer = t->GetScanResult(item, &answers[9].out);
  /* Uses the same engine id as slot 29, which runs later, so this lookup finds only a report made
     before the probe. */
  answers[10].answer = t->GetScannerResult(item, args->engine_id, &answers[10].out);
  answers[11].answer = t->GetScannerCount(item);
  answers[12].answer = t->Reserved5(item);
  answers[13].answer = Pointer(t->GetUserData(item));
  answers[14].answer = t->SetUserData(item, args->user_data);
  answers[15].answer = Pointer(t->Reserved6(item));
  answers[16].answer = t->Reserved7(item);
  answers[17].answer = Pointer(t->Reserved8(item));
  answers[18].answer = t->SetName(item, args->name, args->name_length);
  answers[19].answer = t->Reserved9(item);
  answers[20].answer = t->GetContent(item, &answers[20].out);
  answers[21].answer = t->SetContent(item, args->content);
  answers[22].answer = t->GetFlags(item);
  answers[23].answer = t->SetFlags(item, args->flags);
  answers[24].answer = t->SetExtraInfo(item, args->extra_info);
  answers[25].answer = t->Reserved10(item);
  answers[26].answer = t->SetBasicInfo(item, args->basic_info);
  answers[27].answer = t->Reserved11(item);
  answers[28].answer = t->SetScanResult(item, args->scan_result);
  answers[29].answer = t->AddScannerResult(item, args->engine_id, args->engine_result);
  answers[30].answer = t->SetSubstreamHandleResult(item, args->handle_result);
}

PROBE_EXPORT void JzProbeContentSlots(void* content, const JzContentProbeArgs* args,
                                      JzSlotAnswer* answers) {
  /* Unlike the item's table, SetPath comes before the getters here, so they answer for a content
     that already has the new path. */
  const ContentTable* t = ContentSlots(content);
  const uint8_t* buffer = NULL;
  const wchar_t* path = NULL;
  ClearAnswers(answers, kJzContentSlotCount);
  answers[0].answer = t->AddRef(content);
  answers[1].answer = t->Release(content);
  answers[2].answer = t->QueryInterface(content, args->iid, &answers[2].out);
  if (answers[2].out != NULL) ContentSlots(answers[2].out)->Release(answers[2].out);
  answers[3].answer = t->SetPath(content, args->path);
  answers[4].answer = t->GetKind(content);
  answers[5].answer = t->GetStream(content, &answers[5].out);
  /* Has to follow GetStream: once the stream is reset, GetStream has nothing to hand out. */
  answers[6].answer = t->ResetStream(content, NULL);
  answers[7].answer = t->GetBuffer(content, &buffer);
  /* The cast drops const only to fit the answer's out field; the bytes are not written through it. */
  answers[7].out = (void*)buffer;
  answers[8].answer = t->GetBufferSize(content);
  answers[9].answer = t->Reserved1(content);
  /* The flag is an int in the shared header and becomes a bool for the slot. */
  answers[10].answer = t->GetPath(content, &path, args->raw != 0);
  answers[10].out = (void*)path;
  answers[11].answer = Pointer(t->Reserved2(content));
}
