// The log capture of the readers' test executable, registered once for all its files.
#include "log_capture.h"

namespace {

const auto* const log_environment =
    ::testing::AddGlobalTestEnvironment(new testing_support::LogCapture);

}  // namespace
