/* The contract between the item tests and the slot probe: a module built apart from the
 * library, in C, that calls a scan item and a file content only through their interface
 * tables, slot by slot, as an engine plug-in does. Its own description of the tables fixes
 * their order from outside the library. */
#ifndef TESTS_SCAN_ITEM_SLOT_PROBE_H_
#define TESTS_SCAN_ITEM_SLOT_PROBE_H_

#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { kJzItemSlotCount = 31, kJzContentSlotCount = 12 };

/* One slot's answer: a code sign-extended, a count zero-extended or a pointer's value,
 * and what the slot stored through its out pointer (null when it has none). Out
 * pointers that carry a reference are the caller's to release, except QueryInterface's,
 * which the probe releases itself. */
typedef struct JzSlotAnswer {
  int64_t answer;
  void* out;
} JzSlotAnswer;

/* The arguments of the item's operations. */
typedef struct JzItemProbeArgs {
  const void* iid;        /* QueryInterface */
  wchar_t* name_buffer;   /* GetName */
  uint32_t name_capacity; /* in: GetName's capacity; out: what it wrote back */
  int32_t engine_id;      /* GetScannerResult, AddScannerResult */
  void* user_data;        /* SetUserData */
  const wchar_t* name;    /* SetName */
  uint32_t name_length;
  void* content; /* SetContent */
  uint32_t flags;
  void* extra_info; /* bags of the five bag setters, in table order */
  void* basic_info;
  void* scan_result;
  void* engine_result;
  void* handle_result;
} JzItemProbeArgs;

/* The arguments of the content's operations. */
typedef struct JzContentProbeArgs {
  const void* iid;     /* QueryInterface */
  const wchar_t* path; /* SetPath */
  int raw;             /* GetPath */
} JzContentProbeArgs;

/* Calls every slot of the table once, first to last, and writes slot i's answer to
 * answers[i]. */
typedef void (*JzProbeItemSlotsFn)(void* item, JzItemProbeArgs* args, JzSlotAnswer* answers);
typedef void (*JzProbeContentSlotsFn)(void* content, const JzContentProbeArgs* args,
                                      JzSlotAnswer* answers);

#define JZ_PROBE_ITEM_SLOTS "JzProbeItemSlots"
#define JZ_PROBE_CONTENT_SLOTS "JzProbeContentSlots"

#ifdef __cplusplus
}
#endif

#endif /* TESTS_SCAN_ITEM_SLOT_PROBE_H_ */
