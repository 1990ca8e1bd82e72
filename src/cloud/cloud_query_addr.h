// Where the cloud query service is reached unless the configuration names a private
// endpoint.
#ifndef CLOUD_CLOUD_QUERY_ADDR_H_
#define CLOUD_CLOUD_QUERY_ADDR_H_

namespace cloud {

// The built-in cloud query endpoint, host and port 8443 joined by a colon: the scan manager
// hands it to the cloud engine, and the cloud query client to its service, when
// "private_cloudquery_addr" is empty or absent. A host under ".invalid" never resolves.
inline constexpr wchar_t kBuiltInCloudQueryAddr[] = L"cloudquery.jzsdk.invalid:8443";

}  // namespace cloud

#endif  // CLOUD_CLOUD_QUERY_ADDR_H_
