#pragma once

#include <functional>
#include <string>

// The proxy text of the request channel: "host:port" for every scheme, or a per-scheme list
// such as "http=host:port;https=host:port", or "" for none.
namespace ProxyText {

// The proxy for one address: the text itself, or from a per-scheme list the entry of the
// address's scheme ("" when the list names none, which means a direct connection).
std::string forUrl(const std::string &proxyText, const std::string &url);

// What the conventional proxy variables say (http_proxy, https_proxy, all_proxy and their
// upper-case forms), written as proxy text. `lookup` returns a variable's value or "".
std::string fromEnvironment(const std::function<std::string(const char *name)> &lookup);

} // namespace ProxyText
