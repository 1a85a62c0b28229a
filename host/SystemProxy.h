#pragma once

#include <string>

// The system's proxy setting for the current user, as proxy text ("" when none). On Windows it
// is WinHTTP's per-user Internet setting; elsewhere what the proxy environment variables say.
// A setting that is found is also printed on standard output, without any credentials.
namespace SystemProxy {

std::string read();

} // namespace SystemProxy
