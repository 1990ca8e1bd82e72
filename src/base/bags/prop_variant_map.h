// The property bag of a stream.
#ifndef BASE_BAGS_PROP_VARIANT_MAP_H_
#define BASE_BAGS_PROP_VARIANT_MAP_H_

#include <map>

#include "base/object/nrx_object_impl.h"
#include "jz_stream.h"

// Ordered map from property id to typed value. Text and byte-block values are kept as
// copies of its own (malloc), the object under kPropertyOwnedObject is owned and
// disposed of; every other value is kept as given. No lock: used under its stream's rule
// of one thread at a time. Nothing throws.
class CPropVariantMap : public Base::CNonCopyable {
 public:
  CPropVariantMap() = default;
  ~CPropVariantMap() { Clear(); }

  // Stores a copy under `id`, replacing (and freeing) any earlier value. False for a null
  // value, for a text or block tag under kPropertyOwnedObject, and when the copy cannot be
  // made; the earlier entry then stays as it was.
  bool SetProperty(tagE_PROPERTY id, const tagST_PROPVARIANT* value);
  // Fills `out` with the stored entry; false for a null out or an absent id.
  bool GetProperty(tagE_PROPERTY id, tagST_PROPVARIANT* out) const;
  void RemoveProperty(tagE_PROPERTY id);
  // Frees every value and empties the map.
  void Clear();

 private:
  // Frees an owned text or block and nulls the value.
  static void FreeValue(tagST_PROPVARIANT& stored);
  // Disposes of the owned object of kPropertyOwnedObject and nulls the value.
  static void Dispose(tagE_PROPERTY id, tagST_PROPVARIANT& stored);
  // The value to store for `value`: its own copy of a text or block. False when the copy
  // cannot be allocated.
  static bool CopyValue(const tagST_PROPVARIANT& value, tagST_PROPVARIANT* copy);

  std::map<tagE_PROPERTY, tagST_PROPVARIANT> entries_;
};

#endif  // BASE_BAGS_PROP_VARIANT_MAP_H_
