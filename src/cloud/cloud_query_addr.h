// Where the cloud query service is reached unless the configuration names a private
// endpoint.
#ifndef CLOUD_CLOUD_QUERY_ADDR_H_
#define CLOUD_CLOUD_QUERY_ADDR_H_

namespace cloud {

// The built-in cloud query endpoint, host and port 8443 joined by a colon; the scan manager
// hands it to the cloud engine when "private_cloudquery_addr" is empty or absent.
inline constexpr wchar_t kDefaultCloudQueryAddr[] = L"cloudquery.jzsdk.invalid:8443";

}  // namespace cloud

#endif  // CLOUD_CLOUD_QUERY_ADDR_H_
