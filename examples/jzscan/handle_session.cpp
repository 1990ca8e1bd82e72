/*
 * Runs the same create, initialise and release sequence as the engine session, but with the
 * handling interface id.
 */
#include "handle_session.h"

#include <cstdio>

#include "init_failure.h"
#include "jzsdk/jzsdk.h"

namespace jzscan {
namespace {

const JzInterfaceId kHandle = JZ_IID_HANDLE;

}  // namespace

HandleSession::~HandleSession() {
  if (created_) Release(&kHandle);
}

bool HandleSession::Start(const std::string& config) {
  const int created = GetInstance(&kHandle);
  if (created != 0) {
    std::fprintf(stderr, "jzscan: handling is not available (%d)\n", created);
    return false;
  }
  // From here on the destructor calls Release, even if Init fails below.
  created_ = true;
  const long initialised = Init(&kHandle, config.c_str());
  if (initialised != 0) {
    ReportInitFailure("handling initialisation", initialised, config);
    return false;
  }
  return true;
}

}  // namespace jzscan
