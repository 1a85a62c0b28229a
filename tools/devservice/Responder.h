#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ChatMessage {
    std::string role;
    std::string content;
};

struct ModelResult {
    bool ok = true;
    std::string error;       // the message for the user when !ok
    std::int64_t tokens = 0; // tokens the exchange used
    bool stopped = false;    // the fragment sink asked to stop (peer gone, drop fault)
};

// How a reply is written: the pause between two fragments, and (for the built-in model) the
// length a reply runs on to, 0 for its natural length.
struct ReplyShape {
    int paceMs = 0;
    std::size_t minChars = 0;
};

// Called once per fragment, in order; returns false to stop the reply.
using FragmentSink = std::function<bool(const std::string &fragment)>;

// The model behind the service: answers a chat context with a reply written in fragments.
class Responder {
public:
    virtual ~Responder() = default;
    virtual ModelResult reply(const std::vector<ChatMessage> &messages, int maxTokens,
                              const ReplyShape &shape, const FragmentSink &sink) = 0;
};

// A deterministic model: the same question always gets the same Markdown reply, which echoes
// the question and holds a heading, a list, a table and a fenced code block, in Chinese for a
// question written in Chinese and in English otherwise.
class BuiltInResponder : public Responder {
public:
    ModelResult reply(const std::vector<ChatMessage> &messages, int maxTokens, const ReplyShape &shape,
                      const FragmentSink &sink) override;

    static std::string replyText(const std::vector<ChatMessage> &messages);
    // `text` run on with numbered sections (a heading, a paragraph, a list, a table and a code
    // block each) to at least `minChars` characters, closed by the line "End of the reply.".
    static std::string lengthened(std::string text, std::size_t minChars);
    // Cuts a text into small fragments at character boundaries.
    static std::vector<std::string> fragments(const std::string &text);
};

// Relays the context to an OpenAI-compatible Chat Completions endpoint (streamed) with libcurl.
class UpstreamResponder : public Responder {
public:
    UpstreamResponder(std::string url, std::string key, std::string model);
    ModelResult reply(const std::vector<ChatMessage> &messages, int maxTokens, const ReplyShape &shape,
                      const FragmentSink &sink) override;

private:
    std::string url_;
    std::string key_;
    std::string model_;
};

// A rough token count, about four bytes per token, never 0 for a non-empty text.
std::int64_t estimateTokens(const std::string &text);
