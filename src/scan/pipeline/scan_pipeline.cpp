#include "scan/pipeline/scan_pipeline.h"

#include <atomic>
#include <type_traits>

#include "scan/pipeline/scan_pipeline_impl.h"

namespace {

// Stateless and never destroyed, so the front can reach it from any thread at any time,
// also while the process ends.
CScanPipelineImpl own_pipeline;
static_assert(std::is_trivially_destructible_v<CScanPipelineImpl>,
              "the library's own pipeline outlives every user");

std::atomic<IScanPipeline*> installed_pipeline{nullptr};

}  // namespace

IScanPipeline& ScanPipeline() {
  IScanPipeline* pipeline = installed_pipeline.load();
  return pipeline != nullptr ? *pipeline : own_pipeline;
}

void SetScanPipeline(IScanPipeline* pipeline) { installed_pipeline.store(pipeline); }
