#include "MessageTextFunction.h"

#include "DatabaseError.h"
#include "Utf8Append.h"

#include <sqlite3.h>

#include <cassert>
#include <climits>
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

    // A string at the current position, unescaped into `out` (when given): a std::string or a
    // SqliteText.
    template <typename Text>
    bool readString(Text *out)
    {
        if (!take('"'))
            return false;
        while (!atEnd()) {
            const std::size_t plain = plainEnd();
            if (plain == m_json.size())
                return false;
            if (out)
                out->append(m_json.data() + m_position, plain - m_position);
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
            return readString<std::string>(nullptr);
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

    template <typename Text>
    bool readEscape(Text *out)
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

    template <typename Text>
    bool readUnicodeEscape(Text *out)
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
                if (!readString<std::string>(nullptr))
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

// A text in memory of SQLite's own, handed to it as a function's result without a copy. It is
// never longer than the JSON it comes from, so it is allocated once at that size.
class SqliteText {
public:
    explicit SqliteText(std::size_t capacity)
        : m_data(static_cast<char *>(sqlite3_malloc64(capacity + 1)))
        , m_capacity(capacity)
    {
    }
    ~SqliteText() { sqlite3_free(m_data); }
    SqliteText(const SqliteText &) = delete;
    SqliteText &operator=(const SqliteText &) = delete;

    bool isAllocated() const { return m_data != nullptr; }
    void append(const char *bytes, std::size_t size)
    {
        assert(m_size + size <= m_capacity);
        std::memcpy(m_data + m_size, bytes, size);
        m_size += size;
    }
    SqliteText &operator+=(char c)
    {
        append(&c, 1);
        return *this;
    }

    // Sets the text as the result; SQLite frees it.
    void giveAsResult(sqlite3_context *context)
    {
        m_data[m_size] = '\0';
        // Told that the text ends with a zero, SQLite hands it on as it is; else whoever reads it
        // as text (the index's tokenizer) first copies it to add one. A zero inside the text would
        // end it early, so such a text is given with its length.
        const bool endsAtItsZero = m_size <= std::size_t(INT_MAX) && !std::memchr(m_data, 0, m_size);
        if (endsAtItsZero)
            sqlite3_result_text(context, m_data, -1, sqlite3_free);
        else
            sqlite3_result_text64(context, m_data, m_size, sqlite3_free, SQLITE_UTF8);
        m_data = nullptr;
    }

private:
    char *m_data;
    std::size_t m_capacity;
    std::size_t m_size = 0;
};

// Reads the text of one record into `text`; false where there is none.
template <typename Text>
bool readTextInto(std::string_view json, Text &text)
{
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

void messageText(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    if (!bytes) {
        sqlite3_result_null(context);
        return;
    }
    // A stored reply is megabytes: its text goes to SQLite in the one buffer it is read into.
    const auto size = std::size_t(sqlite3_value_bytes(arguments[0]));
    SqliteText text(size);
    if (!text.isAllocated()) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (readTextInto(std::string_view(bytes, size), text))
        text.giveAsResult(context);
    else
        sqlite3_result_null(context);
}

} // namespace

bool MessageTextFunction::readTextOf(std::string_view json, std::string &text)
{
    text.clear();
    return readTextInto(json, text);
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
