/*
 * Joins root and path without adding a separator, looking up the root on each call.
 */
#include "cloud/system_path.h"

#include "base/system/os_calls.h"

std::string SystemPath(const char* path) { return Base::OsCalls().system_root + path; }
