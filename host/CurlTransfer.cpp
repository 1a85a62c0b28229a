#include "CurlTransfer.h"

#include "LibCurl.h"

#include <memory>

namespace CurlTransfer {

namespace {

struct EasyHandleDeleter {
    const LibCurl *curl;
    void operator()(CURL *handle) const { curl->easyCleanup(handle); }
};
struct HeaderListDeleter {
    const LibCurl *curl;
    void operator()(curl_slist *list) const { curl->slistFreeAll(list); }
};

struct TransferState {
    const LibCurl *curl = nullptr;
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
    state.curl->easyGetinfo(state.handle, CURLINFO_RESPONSE_CODE, &status);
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

Result perform(const Request &request, const PieceHandler &onPiece, const std::atomic<bool> *stop)
{
    Result result;
    const LibCurl *lib = LibCurl::load(&result.error);
    if (!lib)
        return result;
    std::unique_ptr<CURL, EasyHandleDeleter> handle(lib->easyInit(), EasyHandleDeleter{lib});
    if (!handle) {
        result.error = "curl_easy_init() failed";
        return result;
    }
    CURL *curl = handle.get();

    std::unique_ptr<curl_slist, HeaderListDeleter> headers(nullptr, HeaderListDeleter{lib});
    for (const std::string &line : request.headerLines) {
        curl_slist *extended = lib->slistAppend(headers.get(), line.c_str());
        if (!extended) {
            result.error = "curl_slist_append() failed";
            return result;
        }
        headers.release();
        headers.reset(extended);
    }

    TransferState state;
    state.curl = lib;
    state.handle = curl;
    state.onPiece = &onPiece;
    state.stop = stop;

    lib->easySetopt(curl, CURLOPT_URL, request.url.c_str());
    if (request.isGet) {
        lib->easySetopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        lib->easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        lib->easySetopt(curl, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    }
    if (headers)
        lib->easySetopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // An empty text turns every proxy off, including those named by environment variables.
    lib->easySetopt(curl, CURLOPT_PROXY, request.proxy.c_str());
    lib->easySetopt(curl, CURLOPT_WRITEFUNCTION, &writePiece);
    lib->easySetopt(curl, CURLOPT_WRITEDATA, &state);
    lib->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &watchStop);
    lib->easySetopt(curl, CURLOPT_XFERINFODATA, &state);
    lib->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L); // transfers run on worker threads
    // Every transfer verifies its peer's certificate chain and name, and a TLS proxy's too. These
    // are libcurl's defaults, set here so that no build of the library can have them off.
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    lib->easySetopt(curl, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    lib->easySetopt(curl, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    // Only web addresses, also after a redirect: an address handed over the channel never
    // reaches a local file or another protocol.
    lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");

    const CURLcode code = lib->easyPerform(curl);
    lib->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    if (code == CURLE_OK) {
        result.completed = true;
    } else {
        result.stopped = state.refused || code == CURLE_ABORTED_BY_CALLBACK;
        result.error = lib->easyStrerror(code);
    }
    return result;
}

} // namespace CurlTransfer
