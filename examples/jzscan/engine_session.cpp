/*
 * Drives the library's create, initialise and release calls for the scan engine, all with the same
 * interface id.
 */
#include "engine_session.h"

#include <cstdio>

#include "init_failure.h"
#include "jzsdk/jzsdk.h"

namespace jzscan {
namespace {

const JzInterfaceId kScanEngine = JZ_IID_SCAN_ENGINE;

}  // namespace

EngineSession::~EngineSession() {
  if (created_) Release(&kScanEngine);
}

bool EngineSession::Start(const std::string& config) {
  const int created = GetInstance(&kScanEngine);
  if (created != 0) {
    std::fprintf(stderr, "jzscan: the scan engine is not available (%d)\n", created);
    return false;
  }
  // Set before Init, so the destructor also releases an engine that was created but failed to
  // initialise.
  created_ = true;
  const long initialised = Init(&kScanEngine, config.c_str());
  if (initialised != 0) {
    ReportInitFailure("initialisation", initialised, config);
    return false;
  }
  return true;
}

}  // namespace jzscan
