#pragma once

#include <curl/curl.h>
#include <string>

// libcurl's functions, from the library loaded on the first transfer rather than with the
// program. Linked in, libcurl brings about twenty more libraries (TLS, Kerberos, LDAP, SSH)
// whose loading and set-up run before main() and held the window's first frame back by some
// 15 ms; the first request pays that instead.
struct LibCurl {
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;

    // The library, loaded and globally initialised on the first call (thread-safe); nullptr
    // when it cannot be loaded, with the reason in `error`.
    static const LibCurl *load(std::string *error);
};
