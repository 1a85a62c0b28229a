#pragma once

#include <string>

// The current user's Internet proxy setting as WinHTTP reports it.
namespace WinHttpProxy {

// The manual proxy server setting in UTF-8 ("host:port" or a per-scheme list, as the system
// gives it); "" when the query fails or no manual proxy is set.
std::string currentUserProxy();

// UTF-16 to UTF-8; "" for text that cannot be converted.
std::string toUtf8(const wchar_t *text);

} // namespace WinHttpProxy
