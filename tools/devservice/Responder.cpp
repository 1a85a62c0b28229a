#include "Responder.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

namespace {

size_t utf8Length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xe0) == 0xc0)
        return 2;
    if ((lead & 0xf0) == 0xe0)
        return 3;
    if ((lead & 0xf8) == 0xf0)
        return 4;
    return 1;
}

bool containsChinese(const std::string &text)
{
    // CJK unified ideographs U+4E00..U+9FFF are encoded with lead bytes E4..E9.
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0xe4 && c <= 0xe9)
            return true;
    }
    return false;
}

size_t characterCount(const std::string &text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += utf8Length(static_cast<unsigned char>(text[i])))
        ++count;
    return count;
}

size_t wordCount(const std::string &text)
{
    std::istringstream in(text);
    size_t count = 0;
    for (std::string word; in >> word;)
        ++count;
    return count;
}

std::string firstLine(const std::string &text, size_t maxCharacters)
{
    std::string line = text.substr(0, text.find('\n'));
    size_t i = 0;
    size_t characters = 0;
    while (i < line.size() && characters < maxCharacters) {
        i += utf8Length(static_cast<unsigned char>(line[i]));
        ++characters;
    }
    return i < line.size() ? line.substr(0, i) + "…" : line;
}

std::string quoted(const std::string &text)
{
    std::string out = "> ";
    for (char c : text) {
        out.push_back(c);
        if (c == '\n')
            out += "> ";
    }
    return out;
}

bool pause(int paceMs)
{
    if (paceMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
    return true;
}

} // namespace

std::int64_t estimateTokens(const std::string &text)
{
    return text.empty() ? 0 : static_cast<std::int64_t>(text.size() / 4 + 1);
}

std::string BuiltInResponder::replyText(const std::vector<ChatMessage> &messages)
{
    std::string question;
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->role == "user") {
            question = it->content;
            break;
        }
    }
    const std::string title = firstLine(question, 60);
    const std::string echo = question.size() > 4000 ? question.substr(0, 4000) : question;
    const auto characters = std::to_string(characterCount(question));
    const auto words = std::to_string(wordCount(question));
    const auto contextSize = std::to_string(messages.size());
    std::string system = "none";
    if (!messages.empty() && messages.front().role == "system")
        system = firstLine(messages.front().content, 40);

    std::ostringstream out;
    if (containsChinese(question)) {
        out << "## 关于：" << title << "\n\n"
            << "你的问题是：\n\n" << quoted(echo) << "\n\n"
            << "这是开发服务内置的应答模型，同样的问题总会得到同样的回答。它演示了回复的各种格式：\n\n"
            << "- **标题**：上面的标题复述了你的问题；\n"
            << "- **列表**：就是这几条说明；\n"
            << "- **表格**：下面的表格汇总了这次对话；\n"
            << "- **代码**：最后的代码块演示了语法高亮。\n\n"
            << "| 项目 | 数值 |\n|---|---|\n"
            << "| 问题字数 | " << characters << " |\n"
            << "| 上下文消息数 | " << contextSize << " |\n"
            << "| 系统提示 | " << system << " |\n\n"
            << "```python\n"
            << "def count_characters(text: str) -> int:\n"
            << "    \"\"\"统计问题中的字符数。\"\"\"\n"
            << "    return len(text)\n\n"
            << "print(count_characters(question))  # " << characters << "\n"
            << "```\n\n"
            << "想和真正的模型对话，请用 `--upstream URL --upstream-key KEY` 启动开发服务。";
    } else {
        out << "## About: " << title << "\n\n"
            << "You asked:\n\n" << quoted(echo) << "\n\n"
            << "This is the development service's built-in responder: the same question always "
               "gets the same answer. The reply shows each kind of formatting:\n\n"
            << "- **Heading**: the title above repeats your question.\n"
            << "- **List**: these points.\n"
            << "- **Table**: the table below sums up this exchange.\n"
            << "- **Code**: the fenced block at the end shows syntax highlighting.\n\n"
            << "| Item | Value |\n|---|---|\n"
            << "| Characters in the question | " << characters << " |\n"
            << "| Messages in the context | " << contextSize << " |\n"
            << "| System prompt | " << system << " |\n\n"
            << "```python\n"
            << "def count_words(text: str) -> int:\n"
            << "    \"\"\"Counts the words of the question.\"\"\"\n"
            << "    return len(text.split())\n\n"
            << "print(count_words(question))  # " << words << "\n"
            << "```\n\n"
            << "To talk to a real model, start the development service with "
               "`--upstream URL --upstream-key KEY`.";
    }
    return out.str();
}

std::vector<std::string> BuiltInResponder::fragments(const std::string &text)
{
    static const size_t pattern[] = { 3, 5, 2, 6, 4, 1, 7 };
    std::vector<std::string> pieces;
    size_t i = 0;
    size_t turn = 0;
    while (i < text.size()) {
        const size_t characters = pattern[turn++ % std::size(pattern)];
        size_t end = i;
        for (size_t n = 0; n < characters && end < text.size(); ++n)
            end += utf8Length(static_cast<unsigned char>(text[end]));
        end = std::min(end, text.size());
        pieces.push_back(text.substr(i, end - i));
        i = end;
    }
    return pieces;
}

std::string BuiltInResponder::lengthened(std::string text, std::size_t minChars)
{
    static const char endLine[] = "\n\nEnd of the reply.";
    const std::size_t goal = minChars > characterCount(endLine) ? minChars - characterCount(endLine) : 0;
    std::size_t characters = characterCount(text);
    for (int section = 1; characters < goal; ++section) {
        const std::string n = std::to_string(section);
        std::ostringstream out;
        out << "\n\n### Section " << n << "\n\n"
            << "This section adds more of the long reply: a paragraph long enough to wrap over a few lines of "
               "the window, with **bold**, *italic* and `inline code` in it, as a model's answer has.\n\n"
            << "- the first point of section " << n << "\n- the second point, a little longer than the first\n\n"
            << "| Column | Value |\n|---|---|\n| section | " << n << " |\n| characters so far | " << characters
            << " |\n\n"
            << "```cpp\nint section" << n << "()\n{\n    return " << n << " * 2;\n}\n```";
        const std::string piece = out.str();
        characters += characterCount(piece);
        text += piece;
    }
    return text + endLine;
}

ModelResult BuiltInResponder::reply(const std::vector<ChatMessage> &messages, int maxTokens,
                                    const ReplyShape &shape, const FragmentSink &sink)
{
    std::string text = replyText(messages);
    if (shape.minChars > 0)
        text = lengthened(std::move(text), shape.minChars);
    // Honour the token limit the way a model does: the reply stops where the budget ends.
    if (maxTokens > 0 && static_cast<std::int64_t>(text.size()) > std::int64_t { maxTokens } * 4) {
        size_t cut = static_cast<size_t>(maxTokens) * 4;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
            --cut;
        text.resize(cut);
    }
    ModelResult result;
    std::int64_t prompt = 0;
    for (const auto &message : messages)
        prompt += estimateTokens(message.content);
    result.tokens = prompt + estimateTokens(text);
    bool first = true;
    for (const auto &piece : fragments(text)) {
        if (!first)
            pause(shape.paceMs);
        first = false;
        if (!sink(piece)) {
            result.stopped = true;
            break;
        }
    }
    return result;
}

UpstreamResponder::UpstreamResponder(std::string url, std::string key, std::string model)
    : url_(std::move(url))
    , key_(std::move(key))
    , model_(std::move(model))
{
    const auto endsWith = [this](const std::string &tail) {
        return url_.size() >= tail.size() && url_.compare(url_.size() - tail.size(), tail.size(), tail) == 0;
    };
    while (!url_.empty() && url_.back() == '/')
        url_.pop_back();
    if (!endsWith("/chat/completions"))
        url_ += endsWith("/v1") ? "/chat/completions" : "/v1/chat/completions";
}

namespace {

struct RelayState {
    const FragmentSink *sink = nullptr;
    std::string line;
    std::string body;  // kept for an error reply (bounded)
    std::string reply; // the relayed text, for the token count
    bool stopped = false;
    bool done = false;
};

// Handles one server-sent-event line of the upstream reply; false to stop the transfer.
bool relayLine(RelayState &state, const std::string &line)
{
    if (line.rfind("data:", 0) != 0)
        return true;
    std::string data = line.substr(5);
    while (!data.empty() && (data.front() == ' ' || data.front() == '\t'))
        data.erase(0, 1);
    if (data == "[DONE]") {
        state.done = true;
        return true;
    }
    const auto record = nlohmann::json::parse(data, nullptr, false);
    if (!record.is_object())
        return true;
    const auto choices = record.find("choices");
    if (choices == record.end() || !choices->is_array() || choices->empty())
        return true;
    const auto &choice = (*choices)[0];
    if (!choice.is_object() || !choice.contains("delta") || !choice["delta"].is_object())
        return true;
    const auto &delta = choice["delta"];
    if (!delta.contains("content") || !delta["content"].is_string())
        return true;
    const auto fragment = delta["content"].get<std::string>();
    if (fragment.empty())
        return true;
    state.reply += fragment;
    if (!(*state.sink)(fragment)) {
        state.stopped = true;
        return false;
    }
    return true;
}

size_t relayWrite(char *data, size_t size, size_t count, void *user)
{
    auto &state = *static_cast<RelayState *>(user);
    const size_t length = size * count;
    if (state.body.size() < 65536)
        state.body.append(data, std::min(length, 65536 - state.body.size()));
    for (size_t i = 0; i < length; ++i) {
        if (data[i] == '\n') {
            std::string line = std::move(state.line);
            state.line.clear();
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!relayLine(state, line))
                return 0; // aborts the transfer
        } else if (state.line.size() < (1u << 20)) {
            state.line.push_back(data[i]);
        }
    }
    return length;
}

} // namespace

ModelResult UpstreamResponder::reply(const std::vector<ChatMessage> &messages, int maxTokens,
                                     const ReplyShape & /*the upstream sets its own pace and length*/,
                                     const FragmentSink &sink)
{
    nlohmann::json body = { { "model", model_ }, { "messages", nlohmann::json::array() },
                            { "stream", true } };
    for (const auto &message : messages)
        body["messages"].push_back({ { "role", message.role }, { "content", message.content } });
    if (maxTokens > 0)
        body["max_tokens"] = maxTokens;
    const std::string payload = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    ModelResult result;
    if (!curl) {
        result.ok = false;
        result.error = "The model relay could not start.";
        return result;
    }
    curl_slist *headers = nullptr;
    const std::string authorization = "Authorization: Bearer " + key_;
    headers = curl_slist_append(headers, authorization.c_str());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Accept: text/event-stream");
    RelayState state;
    state.sink = &sink;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, payload.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, relayWrite);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 120L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    const CURLcode rc = curl_easy_perform(curl.get());
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);

    std::int64_t prompt = 0;
    for (const auto &message : messages)
        prompt += estimateTokens(message.content);
    result.tokens = prompt + estimateTokens(state.reply);
    if (state.stopped) {
        result.stopped = true;
        return result;
    }
    if (rc != CURLE_OK) {
        result.ok = false;
        result.error = std::string("The model could not be reached: ") + curl_easy_strerror(rc);
    } else if (status < 200 || status > 299) {
        result.ok = false;
        result.error = "The model refused the request (HTTP " + std::to_string(status) + ")";
        const auto error = nlohmann::json::parse(state.body, nullptr, false);
        if (error.is_object() && error.contains("error") && error["error"].is_object()
            && error["error"].contains("message") && error["error"]["message"].is_string())
            result.error += ": " + error["error"]["message"].get<std::string>();
    }
    return result;
}
