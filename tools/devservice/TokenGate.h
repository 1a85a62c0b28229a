#pragma once

#include <atomic>
#include <string>

// Stands in front of the HTTP server and refuses, with status 400 and a message saying why, every
// request to the Norvo service paths (/norvo/… and /stream/chat) that carries no Token header.
// A signed-out client sends "Token:" with an empty value; the HTTP library drops empty headers, so
// only the raw request head tells a missing header from an empty one. Everything else passes
// through unchanged, in both directions, request after request on a kept-alive connection.
class TokenGate {
public:
    explicit TokenGate(int innerPort);
    ~TokenGate();
    TokenGate(const TokenGate &) = delete;
    TokenGate &operator=(const TokenGate &) = delete;

    // Listens on 127.0.0.1:port (0 picks a free port); the port, or -1 when it cannot listen.
    int bind(int port);
    // Accepts connections until stop(); each one is served on a thread of its own.
    void run();
    void stop();

    // The refusal of a request head, or "" when it may pass.
    static std::string refusalFor(const std::string &head);

private:
    void serve(int client) const;

    int innerPort_;
    int listener_ = -1;
    std::atomic<bool> stopped_{false};
};
