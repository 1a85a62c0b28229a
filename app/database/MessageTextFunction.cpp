#include "MessageTextFunction.h"

#include "DatabaseError.h"
#include "Utf8Append.h"

#include <sqlite3.h>

#include <cstring>

namespace {

// Reads one JSON value at a time; every read returns false at malformed input.
class JsonReader {
public:
    explicit JsonReader(std::string_view json)
        : m_json(json)
    {
    }

    bool atEnd() const { return m_position >= m_json.size(); }
    char peek() const { return atEnd() ? '\0' : m_json[m_position]; }

    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\n' || peek() == '\r' || peek() == '\t'))
            ++m_position;
    }

    bool take(char expected)
    {
        skipSpace();
        if (peek() != expected)
            return false;
        ++m_position;
        return true;
    }

    // A string at the current position, unescaped into `out` (when given).
    bool readString(std::string *out)
    {
        if (!take('"'))
            return false;
        while (!atEnd()) {
            const std::size_t plain = plainEnd();
            if (plain == m_json.size())
                return false;
            if (out)
                out->append(m_json.substr(m_position, plain - m_position));
            m_position = plain + 1;
            if (m_json[plain] == '"')
                return true;
            if (!readEscape(out))
                return false;
        }
        return false;
    }

    // Any value, passed over.
    bool skipValue()
    {
        skipSpace();
        const char first = peek();
        if (first == '"')
            return readString(nullptr);
        if (first == '{' || first == '[')
            return skipContainer();
        // A number, true, false or null: up to the next delimiter.
        const std::size_t start = m_position;
        while (!atEnd() && !isDelimiter(peek()))
            ++m_position;
        return m_position > start;
    }

private:
    static bool isDelimiter(char c)
    {
        return c == ',' || c == '}' || c == ']' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
    }

    // Where the plain run of a string's characters from the current position ends: at its closing
    // quote or at a backslash (or at the end of the input). Searched for with memchr, which
    // passes over long texts many bytes at a time.
    std::size_t plainEnd() const
    {
        const char *begin = m_json.data() + m_position;
        const std::size_t left = m_json.size() - m_position;
        const auto *quote = static_cast<const char *>(std::memchr(begin, '"', left));
        const std::size_t quoteAt = quote ? std::size_t(quote - begin) : left;
        const auto *backslash = static_cast<const char *>(std::memchr(begin, '\\', quoteAt));
        return m_position + (backslash ? std::size_t(backslash - begin) : quoteAt);
    }

    bool readEscape(std::string *out)
    {
        if (atEnd())
            return false;
        const char escaped = m_json[m_position++];
        char plain = 0;
        switch (escaped) {
        case '"':
        case '\\':
        case '/':
            plain = escaped;
            break;
        case 'b':
            plain = '\b';
            break;
        case 'f':
            plain = '\f';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        case 'u':
            return readUnicodeEscape(out);
        default:
            return false;
        }
        if (out)
            *out += plain;
        return true;
    }

    bool readHex4(char32_t &value)
    {
        if (m_json.size() - m_position < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_json[m_position++];
            const int digit = c >= '0' && c <= '9' ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            value = value * 16 + char32_t(digit);
        }
        return true;
    }

    bool readUnicodeEscape(std::string *out)
    {
        char32_t codePoint = 0;
        if (!readHex4(codePoint))
            return false;
        const bool isHigh = codePoint >= 0xD800 && codePoint < 0xDC00;
        if (isHigh && m_json.substr(m_position, 2) == "\\u") {
            const std::size_t before = m_position;
            m_position += 2;
            char32_t low = 0;
            if (readHex4(low) && low >= 0xDC00 && low < 0xE000)
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            else
                m_position = before;
        }
        if (codePoint >= 0xD800 && codePoint < 0xE000)
            codePoint = 0xFFFD; // a lone surrogate
        if (out)
            appendUtf8(*out, codePoint);
        return true;
    }

    // An object or array, with everything nested in it; strings may hold brackets.
    bool skipContainer()
    {
        int depth = 0;
        while (!atEnd()) {
            const char c = m_json[m_position];
            if (c == '"') {
                if (!readString(nullptr))
                    return false;
                continue;
            }
            ++m_position;
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return true;
        }
        return false;
    }

    std::string_view m_json;
    std::size_t m_position = 0;
};

void messageText(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    if (!bytes) {
        sqlite3_result_null(context);
        return;
    }
    const int size = sqlite3_value_bytes(arguments[0]);
    const std::optional<std::string> text = MessageTextFunction::textOf(std::string_view(bytes, std::size_t(size)));
    if (text)
        sqlite3_result_text(context, text->data(), int(text->size()), SQLITE_TRANSIENT);
    else
        sqlite3_result_null(context);
}

} // namespace

std::optional<std::string> MessageTextFunction::textOf(std::string_view json)
{
    std::string text;
    return readTextOf(json, text) ? std::optional<std::string>(std::move(text)) : std::nullopt;
}

bool MessageTextFunction::readTextOf(std::string_view json, std::string &text)
{
    text.clear();
    JsonReader reader(json);
    if (!reader.take('{') || reader.take('}'))
        return false;
    std::string key;
    do {
        key.clear();
        if (!reader.readString(&key) || !reader.take(':'))
            return false;
        reader.skipSpace();
        if (key == "text")
            return reader.peek() == '"' && reader.readString(&text);
        if (!reader.skipValue())
            return false;
    } while (reader.take(','));
    return false;
}

void MessageTextFunction::registerWith(sqlite3 *connection)
{
    const int code = sqlite3_create_function_v2(connection, "message_text", 1,
                                                SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                                messageText, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        throw DatabaseError(QStringLiteral("The function message_text cannot be registered: %1").arg(sqlite3_errstr(code)),
                            code);
}
