#include "ProxyText.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace ProxyText {

namespace {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string &text)
{
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string> entries(const std::string &list)
{
    std::vector<std::string> result;
    std::string current;
    for (const char c : list) {
        if (c == ';' || c == ' ' || c == '\t') {
            if (!current.empty())
                result.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        result.push_back(current);
    return result;
}

// "http://host:port/" becomes "host:port"; other schemes (socks5://, https://) are kept
// because libcurl needs them to pick the proxy kind.
std::string asProxyText(const std::string &variable)
{
    std::string value = trimmed(variable);
    if (lowerCase(value.substr(0, 7)) == "http://")
        value.erase(0, 7);
    while (!value.empty() && value.back() == '/')
        value.pop_back();
    return value;
}

std::string firstSet(const std::function<std::string(const char *)> &lookup, const char *lower, const char *upper)
{
    std::string value = lookup(lower);
    if (trimmed(value).empty())
        value = lookup(upper);
    return asProxyText(value);
}

} // namespace

std::string forUrl(const std::string &proxyText, const std::string &url)
{
    const std::string text = trimmed(proxyText);
    if (text.find('=') == std::string::npos)
        return text;
    const auto schemeEnd = url.find("://");
    const std::string scheme = schemeEnd == std::string::npos ? std::string("http") : lowerCase(url.substr(0, schemeEnd));
    for (const std::string &entry : entries(text)) {
        const auto equals = entry.find('=');
        if (equals != std::string::npos && lowerCase(entry.substr(0, equals)) == scheme)
            return entry.substr(equals + 1);
    }
    return {};
}

std::string fromEnvironment(const std::function<std::string(const char *name)> &lookup)
{
    const std::string all = firstSet(lookup, "all_proxy", "ALL_PROXY");
    std::string http = firstSet(lookup, "http_proxy", "HTTP_PROXY");
    std::string https = firstSet(lookup, "https_proxy", "HTTPS_PROXY");
    if (http.empty())
        http = all;
    if (https.empty())
        https = all;
    if (http == https)
        return http;
    std::string list;
    if (!http.empty())
        list += "http=" + http;
    if (!https.empty())
        list += (list.empty() ? "" : ";") + std::string("https=") + https;
    return list;
}

} // namespace ProxyText
