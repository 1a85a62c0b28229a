#include "CurlTransfer.h"

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace CurlTransfer {

namespace {

struct EasyHandleDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

struct TransferState {
    CURL *handle = nullptr;
    const PieceHandler *onPiece = nullptr;
    const std::atomic<bool> *stop = nullptr;
    bool refused = false;
};

bool isStopRequested(const TransferState &state)
{
    return state.stop && state.stop->load();
}

size_t writePiece(char *data, size_t size, size_t count, void *user)
{
    auto &state = *static_cast<TransferState *>(user);
    const size_t length = size * count;
    if (isStopRequested(state)) {
        state.refused = true;
        return 0; // ends the transfer with a write error
    }
    long status = 0;
    curl_easy_getinfo(state.handle, CURLINFO_RESPONSE_CODE, &status);
    if (state.onPiece && *state.onPiece && !(*state.onPiece)(std::string_view(data, length), status)) {
        state.refused = true;
        return 0;
    }
    return length; // consumed in full
}

int watchStop(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto &state = *static_cast<TransferState *>(user);
    return isStopRequested(state) ? 1 : 0; // non-zero aborts the transfer
}

} // namespace

void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Result perform(const Request &request, const PieceHandler &onPiece, const std::atomic<bool> *stop)
{
    initialiseLibrary();
    Result result;
    std::unique_ptr<CURL, EasyHandleDeleter> handle(curl_easy_init());
    if (!handle) {
        result.error = "curl_easy_init() failed";
        return result;
    }
    CURL *curl = handle.get();

    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    for (const std::string &line : request.headerLines) {
        curl_slist *extended = curl_slist_append(headers.get(), line.c_str());
        if (!extended) {
            result.error = "curl_slist_append() failed";
            return result;
        }
        headers.release();
        headers.reset(extended);
    }

    TransferState state;
    state.handle = curl;
    state.onPiece = &onPiece;
    state.stop = stop;

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    if (request.isGet) {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    }
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // An empty text turns every proxy off, including those named by environment variables.
    curl_easy_setopt(curl, CURLOPT_PROXY, request.proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writePiece);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &watchStop);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // transfers run on worker threads
    // Every transfer verifies its peer's certificate chain and name, and a TLS proxy's too. These
    // are libcurl's defaults, set here so that no build of the library can have them off.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    // Only web addresses, also after a redirect: an address handed over the channel never
    // reaches a local file or another protocol.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    if (code == CURLE_OK) {
        result.completed = true;
    } else {
        result.stopped = state.refused || code == CURLE_ABORTED_BY_CALLBACK;
        result.error = curl_easy_strerror(code);
    }
    return result;
}

} // namespace CurlTransfer
