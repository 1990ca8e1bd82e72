// The stand-in cloud service's query: a reachability probe of the endpoint.
#ifndef PLATFORM_CLOUDSERVICE_REACHABILITY_PROBE_H_
#define PLATFORM_CLOUDSERVICE_REACHABILITY_PROBE_H_

#include <cstdint>
#include <string>

namespace cloudservice {

// Resolves the host of `endpoint` ("host:port", the port after the last colon), connects
// over TCP, sends `line` and a line feed and waits for a one-line answer. True for any
// answer line; false for a malformed endpoint, a host under ".invalid" (no lookup is made)
// and any step that fails or does not end within `timeout_ms`, which bounds all the steps
// together. Safe for concurrent use.
bool ProbeEndpoint(const std::string& endpoint, const std::string& line, uint32_t timeout_ms);

}  // namespace cloudservice

#endif  // PLATFORM_CLOUDSERVICE_REACHABILITY_PROBE_H_
