/*
 * Loads libcurl at run time instead of linking it, resolving the easy-interface and header-list
 * functions into a LibCurl table. load runs loadOnce once per process through std::call_once, so
 * concurrent first calls wait for a single load. The outcome, success or failure, is kept in a
 * static: a missing library is not retried, and each later call gets the same table or the same
 * error text.
 */
#include "LibCurl.h"

#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#if defined(_WIN32)
// Bare file names, so the platform's usual library search decides which copy is loaded.
constexpr const char *libraryName = "libcurl.dll";
#elif defined(__APPLE__)
constexpr const char *libraryName = "libcurl.4.dylib";
#else
constexpr const char *libraryName = "libcurl.so.4";
#endif

// The library's handle for the whole process: it is never unloaded.
void *openLibrary(std::string *error)
{
#ifdef _WIN32
    void *library = reinterpret_cast<void *>(LoadLibraryA(libraryName));
    if (!library)
        *error = std::string(libraryName) + " could not be loaded (error " + std::to_string(GetLastError()) + ")";
#else
    // RTLD_NOW binds every symbol at load, and RTLD_LOCAL keeps the library's symbols from
    // resolving other libraries' references.
    void *library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        *error = dlerror();
#endif
    return library;
}

void *symbol(void *library, const char *name)
{
#ifdef _WIN32
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

template<typename Function>
bool resolve(void *library, const char *name, Function &function, std::string *error)
{
    function = reinterpret_cast<Function>(symbol(library, name));
    if (!function)
        *error = std::string(libraryName) + " has no " + name;
    return function != nullptr;
}

struct Loaded {
    LibCurl functions;
    bool ok = false;
    std::string error;
};

Loaded loadOnce()
{
    Loaded loaded;
    void *library = openLibrary(&loaded.error);
    if (!library)
        return loaded;
    LibCurl &f = loaded.functions;
    decltype(&curl_global_init) globalInit = nullptr;
    // The && chain stops at the first missing function, so `error` names that one and `ok` stays
    // false.
    loaded.ok = resolve(library, "curl_global_init", globalInit, &loaded.error)
        && resolve(library, "curl_easy_init", f.easyInit, &loaded.error)
        && resolve(library, "curl_easy_cleanup", f.easyCleanup, &loaded.error)
        && resolve(library, "curl_easy_setopt", f.easySetopt, &loaded.error)
        && resolve(library, "curl_easy_getinfo", f.easyGetinfo, &loaded.error)
        && resolve(library, "curl_easy_perform", f.easyPerform, &loaded.error)
        && resolve(library, "curl_easy_strerror", f.easyStrerror, &loaded.error)
        && resolve(library, "curl_slist_append", f.slistAppend, &loaded.error)
        && resolve(library, "curl_slist_free_all", f.slistFreeAll, &loaded.error);
    // curl_global_init runs once, after every symbol resolved and before any easy handle can
    // exist; its pointer is kept only locally since nothing calls it later.
    if (loaded.ok && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        loaded.ok = false;
        loaded.error = "curl_global_init() failed";
    }
    return loaded;
}

} // namespace

const LibCurl *LibCurl::load(std::string *error)
{
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = loadOnce(); });
    // The error is written on every failed call, not only the first; a null `error` is allowed.
    if (!loaded.ok && error)
        *error = "libcurl could not be loaded: " + loaded.error;
    // The table lives in a function-local static, so the pointer stays valid for the rest of the
    // process.
    return loaded.ok ? &loaded.functions : nullptr;
}
