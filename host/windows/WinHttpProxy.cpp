/*
 * Asks WinHTTP for the current user's proxy configuration and returns its manual proxy string,
 * converted from UTF-16 to UTF-8. Every failure path yields an empty string.
 */
#include "WinHttpProxy.h"

#include <windows.h>
#include <winhttp.h>

namespace WinHttpProxy {

std::string toUtf8(const wchar_t *text)
{
    if (!text || !*text)
        return {};
    // The first call has no buffer and only measures. With -1 as the input length the count
    // includes the terminating zero, so 1 means empty text and 0 means the text could not be
    // converted under WC_ERR_INVALID_CHARS.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return {};
    std::string result(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, result.data(), length, nullptr, nullptr) != length)
        return {};
    result.resize(static_cast<size_t>(length) - 1); // without the terminating zero
    return result;
}

std::string currentUserProxy()
{
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config))
        return {};
    const std::string proxy = toUtf8(config.lpszProxy);
    // The caller owns every string of the configuration.
    if (config.lpszAutoConfigUrl)
        GlobalFree(config.lpszAutoConfigUrl);
    if (config.lpszProxy)
        GlobalFree(config.lpszProxy);
    if (config.lpszProxyBypass)
        GlobalFree(config.lpszProxyBypass);
    return proxy;
}

} // namespace WinHttpProxy
