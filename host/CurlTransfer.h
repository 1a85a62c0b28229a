#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One HTTP transfer through libcurl's easy interface, run to its end on the calling thread.
namespace CurlTransfer {

struct Request {
    std::string url;
    bool isGet = false;                   // GET; otherwise POST with `body`
    std::string body;
    std::vector<std::string> headerLines; // "Name: value", sent in this order
    std::string proxy;                    // libcurl proxy text; "" means no proxy at all
};

struct Result {
    bool completed = false; // the transfer ran to its end (any HTTP status)
    bool stopped = false;   // ended early because `stop` was set or a piece was refused
    long status = 0;        // HTTP status, 0 when none was received
    std::string error;      // libcurl's text for the failure when not completed
};

// Called for each piece of the response body in arrival order, with the HTTP status of the
// response. Returning false ends the transfer.
using PieceHandler = std::function<bool(std::string_view piece, long status)>;

// Performs the request. `stop`, when given, is watched during the transfer: once it is set the
// transfer ends within about a second, without another piece being handed on.
Result perform(const Request &request, const PieceHandler &onPiece, const std::atomic<bool> *stop = nullptr);

} // namespace CurlTransfer
