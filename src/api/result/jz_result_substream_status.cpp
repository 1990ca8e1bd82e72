// Sub-result statuses from the handling answers recorded on the scan item.
#include <map>
#include <string>

#include "api/result/jz_result_impl.h"
#include "base/bags/bundle_accessors.h"
#include "hullapi/hullapi_string.h"
#include "jz_item_keys.h"

namespace {

// Only the local engine records the members of a container.
constexpr int kLocalEngine = 2;

}  // namespace

void JzResultImpl::UpdateSubResultStatus(const SubstreamResultsReader& read) {
  if (!scan_item_ || !read) return;
  try {
    // emplace keeps the first sub-result of a name.
    std::map<std::wstring, JzSubResultImpl*> by_name;
    for (JzSubResultImpl* sub : sub_results_) by_name.emplace(Utf8ToW(sub->GetFileName()), sub);
    std::vector<_nrx_smart_ptr_t<IASBundle>> bundles;
    read(scan_item_.Get(), kLocalEngine, bundles);
    for (const auto& bundle : bundles) {
      std::wstring name;
      if (!ReadBundleWString(bundle.Get(), item_keys::kFileName, name)) continue;
      auto found = by_name.find(name);
      if (found == by_name.end()) continue;
      found->second->SetHandleRet(GetBundleInt(bundle.Get(), item_keys::kSubstreamHandleRet, 1));
    }
  } catch (...) {
    // Out of memory while matching: the statuses not reached keep their values.
  }
}
