#include "TokenGate.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace {

constexpr std::size_t maxHeadBytes = 64 * 1024;

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool sendAll(int socket, const char *data, std::size_t length)
{
    while (length > 0) {
        const ssize_t sent = ::send(socket, data, length, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool isGatedPath(const std::string &target)
{
    const std::string path = target.substr(0, target.find('?'));
    return path.rfind("/norvo/", 0) == 0 || path == "/stream/chat";
}

// The request head's header lines by lower-case name (the last one wins).
struct HeadFacts {
    std::string target;
    bool hasToken = false;
    long long contentLength = 0;
    bool chunked = false;
};

HeadFacts readHead(const std::string &head)
{
    HeadFacts facts;
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    std::istringstream requestLine(line);
    std::string method;
    requestLine >> method >> facts.target;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = lower(line.substr(0, colon));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        if (name == "token")
            facts.hasToken = true;
        else if (name == "content-length")
            facts.contentLength = std::atoll(value.c_str());
        else if (name == "transfer-encoding" && lower(value).find("chunked") != std::string::npos)
            facts.chunked = true;
    }
    return facts;
}

// One connection's request stream: heads are checked, bodies pass by their length.
class RequestStream {
public:
    // The bytes to forward now; `refusal` is set when a head was refused (nothing more passes).
    std::string take(const char *data, std::size_t length, std::string *refusal)
    {
        std::string forward;
        if (passThrough_) {
            forward.assign(data, length);
            return forward;
        }
        buffer_.append(data, length);
        while (!buffer_.empty()) {
            if (bodyLeft_ > 0) {
                const std::size_t part = std::min<std::size_t>(buffer_.size(), static_cast<std::size_t>(bodyLeft_));
                forward += buffer_.substr(0, part);
                buffer_.erase(0, part);
                bodyLeft_ -= static_cast<long long>(part);
                continue;
            }
            const std::size_t end = buffer_.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (buffer_.size() > maxHeadBytes) {
                    passThrough_ = true; // not ours to judge: the server answers it
                    forward += buffer_;
                    buffer_.clear();
                }
                break;
            }
            const std::string head = buffer_.substr(0, end + 4);
            *refusal = TokenGate::refusalFor(head);
            if (!refusal->empty())
                return forward;
            const HeadFacts facts = readHead(head);
            forward += head;
            buffer_.erase(0, end + 4);
            bodyLeft_ = std::max(0LL, facts.contentLength);
            if (facts.chunked) {
                passThrough_ = true;
                forward += buffer_;
                buffer_.clear();
            }
        }
        return forward;
    }

private:
    std::string buffer_;
    long long bodyLeft_ = 0;
    bool passThrough_ = false;
};

int connectTo(int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

} // namespace

TokenGate::TokenGate(int innerPort)
    : innerPort_(innerPort)
{
}

TokenGate::~TokenGate()
{
    stop();
}

int TokenGate::bind(int port)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0)
        return -1;
    const int reuse = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener_, 64) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return -1;
    return ntohs(address.sin_port);
}

void TokenGate::run()
{
    while (!stopped_) {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            if (stopped_ || errno == EBADF || errno == EINVAL)
                return;
            continue;
        }
        std::thread([this, client] { serve(client); }).detach();
    }
}

void TokenGate::stop()
{
    if (stopped_.exchange(true))
        return;
    if (listener_ >= 0) {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
    }
}

std::string TokenGate::refusalFor(const std::string &head)
{
    const HeadFacts facts = readHead(head);
    if (!isGatedPath(facts.target) || facts.hasToken)
        return {};
    const std::string body = "{\"code\":400,\"data\":null,\"msg\":\"The request has no Token header. Send "
                             "the signed-in user's token, or Token with an empty value when no one is "
                             "signed in.\"}";
    return "HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void TokenGate::serve(int client) const
{
    const int upstream = connectTo(innerPort_);
    if (upstream < 0) {
        ::close(client);
        return;
    }
    RequestStream requests;
    bool clientOpen = true;
    bool upstreamWritable = true;
    char buffer[16384];
    for (;;) {
        pollfd sockets[2] = { { upstream, POLLIN, 0 }, { clientOpen ? client : -1, POLLIN, 0 } };
        if (::poll(sockets, 2, -1) < 0 && errno != EINTR)
            break;
        if (sockets[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t read = ::recv(upstream, buffer, sizeof buffer, 0);
            if (read <= 0 || !sendAll(client, buffer, static_cast<std::size_t>(read)))
                break;
        }
        if (clientOpen && (sockets[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t read = ::recv(client, buffer, sizeof buffer, 0);
            if (read <= 0) {
                clientOpen = false;
                ::shutdown(upstream, SHUT_WR);
                continue;
            }
            std::string refusal;
            const std::string forward = requests.take(buffer, static_cast<std::size_t>(read), &refusal);
            if (upstreamWritable && !forward.empty() && !sendAll(upstream, forward.data(), forward.size()))
                upstreamWritable = false; // the server has answered and closed; its answer still comes
            if (!refusal.empty()) {
                sendAll(client, refusal.data(), refusal.size());
                break;
            }
        }
    }
    ::close(upstream);
    ::close(client);
}
