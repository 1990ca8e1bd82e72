#include "scan/pipeline/scan_pipeline.h"

#include <type_traits>

#include "base/object/replaceable.h"
#include "scan/pipeline/scan_pipeline_impl.h"

namespace {

// Stateless and never destroyed, so the front can reach it from any thread at any time,
// also while the process ends.
CScanPipelineImpl own_pipeline;
static_assert(std::is_trivially_destructible_v<CScanPipelineImpl>,
              "the library's own pipeline outlives every user");

Base::CReplaceable<IScanPipeline> pipeline{own_pipeline};

}  // namespace

IScanPipeline& ScanPipeline() { return pipeline.Get(); }

void SetScanPipeline(IScanPipeline* installed) { pipeline.Install(installed); }
