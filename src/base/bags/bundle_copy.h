// Copying a property bag's entries with every step checked.
#ifndef BASE_BAGS_BUNDLE_COPY_H_
#define BASE_BAGS_BUNDLE_COPY_H_

#include "jz_bundle.h"

// Sets every entry of `source` into `destination` through the setter of its type. Unlike
// IASBundleBase::CopyTo, which leaves out silently what it cannot copy, this answers false
// when any entry could not be read or stored (no memory), or for a null bag; entries
// copied before the failure stay. Copying a bag onto itself answers true. Never throws.
bool CopyBundleEntries(IASBundle* source, IASBundleBase* destination) noexcept;

#endif  // BASE_BAGS_BUNDLE_COPY_H_
