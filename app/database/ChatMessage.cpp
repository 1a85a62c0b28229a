#include "ChatMessage.h"

#include <array>
#include <string_view>
#include <vector>

using nlohmann::ordered_json;

namespace {

constexpr int maxNesting = 16; // replied messages inside replied messages
constexpr int maxJsonDepth = 128;

struct ReadError {
    QString message;
};

constexpr std::array<std::pair<ChatMessageType, std::string_view>, 8> typeNames{{
    {ChatMessageType::audio, "audio"},
    {ChatMessageType::custom, "custom"},
    {ChatMessageType::file, "file"},
    {ChatMessageType::image, "image"},
    {ChatMessageType::system, "system"},
    {ChatMessageType::text, "text"},
    {ChatMessageType::unsupported, "unsupported"},
    {ChatMessageType::video, "video"},
}};

constexpr std::array<std::pair<ChatMessageStatus, std::string_view>, 5> statusNames{{
    {ChatMessageStatus::delivered, "delivered"},
    {ChatMessageStatus::error, "error"},
    {ChatMessageStatus::seen, "seen"},
    {ChatMessageStatus::sending, "sending"},
    {ChatMessageStatus::sent, "sent"},
}};

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Reads the members of one JSON object; a member whose value is null counts as absent.
class ObjectReader {
public:
    ObjectReader(const ordered_json &object, const char *what)
        : m_object(object)
        , m_what(what)
    {
        if (!object.is_object())
            fail(QStringLiteral("is not a JSON object"));
    }

    const ordered_json *member(const char *key) const
    {
        const auto found = m_object.find(key);
        if (found == m_object.end() || found->is_null())
            return nullptr;
        return &*found;
    }

    std::optional<QString> optionalString(const char *key) const
    {
        const ordered_json *value = member(key);
        if (!value)
            return std::nullopt;
        if (!value->is_string())
            wrongType(key, "a string");
        return QString::fromStdString(value->get_ref<const std::string &>());
    }
    QString string(const char *key) const
    {
        std::optional<QString> value = optionalString(key);
        if (!value)
            fail(QStringLiteral("has no \"%1\"").arg(QLatin1String(key)));
        return *value;
    }
    std::optional<qint64> optionalInteger(const char *key) const
    {
        const ordered_json *value = member(key);
        if (!value)
            return std::nullopt;
        if (value->is_number_integer() && !value->is_number_unsigned())
            return value->get<qint64>();
        if (value->is_number_unsigned() && value->get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
            return qint64(value->get<std::uint64_t>());
        wrongType(key, "an integer");
    }
    std::optional<bool> optionalBoolean(const char *key) const
    {
        const ordered_json *value = member(key);
        if (!value)
            return std::nullopt;
        if (!value->is_boolean())
            wrongType(key, "a boolean");
        return value->get<bool>();
    }
    std::optional<ordered_json> optionalObject(const char *key) const
    {
        const ordered_json *value = member(key);
        if (!value)
            return std::nullopt;
        if (!value->is_object())
            wrongType(key, "an object");
        return *value;
    }

    [[noreturn]] void wrongType(const char *key, const char *expected) const
    {
        fail(QStringLiteral("has a \"%1\" that is not %2").arg(QLatin1String(key), QLatin1String(expected)));
    }
    [[noreturn]] void fail(const QString &what) const
    {
        throw ReadError{QStringLiteral("The %1 %2").arg(QLatin1String(m_what), what)};
    }

private:
    const ordered_json &m_object;
    const char *m_what;
};

ChatAuthor readAuthor(const ordered_json &json)
{
    const ObjectReader in(json, "message author");
    ChatAuthor author;
    author.id = in.string("id");
    author.firstName = in.optionalString("firstName");
    author.lastName = in.optionalString("lastName");
    author.imageUrl = in.optionalString("imageUrl");
    author.role = in.optionalString("role");
    author.createdAt = in.optionalInteger("createdAt");
    author.lastSeen = in.optionalInteger("lastSeen");
    author.updatedAt = in.optionalInteger("updatedAt");
    author.metadata = in.optionalObject("metadata");
    return author;
}

ordered_json writeAuthor(const ChatAuthor &author)
{
    ordered_json out = ordered_json::object();
    if (author.createdAt)
        out["createdAt"] = *author.createdAt;
    if (author.firstName)
        out["firstName"] = utf8(*author.firstName);
    out["id"] = utf8(author.id);
    if (author.imageUrl)
        out["imageUrl"] = utf8(*author.imageUrl);
    if (author.lastName)
        out["lastName"] = utf8(*author.lastName);
    if (author.lastSeen)
        out["lastSeen"] = *author.lastSeen;
    if (author.metadata)
        out["metadata"] = *author.metadata;
    if (author.role)
        out["role"] = utf8(*author.role);
    if (author.updatedAt)
        out["updatedAt"] = *author.updatedAt;
    return out;
}

// The members every kind shares; the others are kept in otherMembers.
constexpr std::array<std::string_view, 12> commonMembers{"author",   "createdAt",  "id",         "metadata",
                                                         "type",     "status",     "remoteId",   "roomId",
                                                         "showStatus", "updatedAt", "repliedMessage", "previewData"};

bool isCommonMember(std::string_view key)
{
    for (std::string_view common : commonMembers) {
        if (common == key)
            return true;
    }
    return false;
}

ChatMessage readMessage(const ordered_json &json, int depth)
{
    if (depth > maxNesting)
        throw ReadError{QStringLiteral("The message nests replied messages too deeply")};
    const ObjectReader in(json, depth == 0 ? "stored message" : "replied message");
    ChatMessage message;
    const ordered_json *author = in.member("author");
    if (!author)
        in.fail(QStringLiteral("has no \"author\""));
    message.author = readAuthor(*author);
    message.createdAt = in.optionalInteger("createdAt");
    message.id = in.string("id");
    message.metadata = in.optionalObject("metadata");

    message.type = ChatMessageType::unsupported;
    if (const std::optional<QString> type = in.optionalString("type")) {
        const std::string name = utf8(*type);
        for (const auto &[value, text] : typeNames) {
            if (text == name)
                message.type = value;
        }
    }
    // A status this version does not know (written by a newer one) is no status: the message is
    // shown like any other rather than hiding its whole page.
    if (const std::optional<QString> status = in.optionalString("status")) {
        const std::string name = utf8(*status);
        for (const auto &[value, text] : statusNames) {
            if (text == name)
                message.status = value;
        }
    }
    message.remoteId = in.optionalString("remoteId");
    message.roomId = in.optionalString("roomId");
    message.showStatus = in.optionalBoolean("showStatus");
    message.updatedAt = in.optionalInteger("updatedAt");
    if (const ordered_json *replied = in.member("repliedMessage"))
        message.repliedMessage = std::make_shared<const ChatMessage>(readMessage(*replied, depth + 1));
    message.previewData = in.optionalObject("previewData");

    if (message.type == ChatMessageType::text)
        message.text = in.string("text");
    for (auto member = json.begin(); member != json.end(); ++member) {
        if (member->is_null() || isCommonMember(member.key()))
            continue;
        if (message.type == ChatMessageType::text && member.key() == "text")
            continue;
        message.otherMembers[member.key()] = *member;
    }
    return message;
}

// The members of the stored object in their order, every one but a text message's text, whose
// place is held by a null (the caller writes the text there).
ordered_json membersAroundText(const ChatMessage &message)
{
    ordered_json out = ordered_json::object();
    out["author"] = writeAuthor(message.author);
    if (message.createdAt)
        out["createdAt"] = *message.createdAt;
    out["id"] = utf8(message.id);
    if (message.metadata && !message.metadata->is_null())
        out["metadata"] = *message.metadata;
    out["type"] = utf8(ChatMessage::typeName(message.type));
    if (message.type == ChatMessageType::text)
        out["text"] = nullptr;
    if (message.status) {
        for (const auto &[value, name] : statusNames) {
            if (value == *message.status)
                out["status"] = std::string(name);
        }
    }
    if (message.remoteId)
        out["remoteId"] = utf8(*message.remoteId);
    if (message.roomId)
        out["roomId"] = utf8(*message.roomId);
    if (message.showStatus)
        out["showStatus"] = *message.showStatus;
    if (message.updatedAt)
        out["updatedAt"] = *message.updatedAt;
    if (message.repliedMessage)
        out["repliedMessage"] = message.repliedMessage->toJsonValue();
    if (message.previewData && !message.previewData->is_null())
        out["previewData"] = *message.previewData;
    for (auto member = message.otherMembers.begin(); member != message.otherMembers.end(); ++member) {
        if (!member->is_null() && !out.contains(member.key()))
            out[member.key()] = *member;
    }
    return out;
}

std::string dumped(const ordered_json &value)
{
    // Texts are valid UTF-8 (they come from QString); replace anything else rather than throw.
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// A text as a JSON string, written as the JSON library writes the UTF-8 of a QString (so that a
// stored message reads byte for byte as it always did): in quotes, with '"', '\\' and the control
// characters escaped (the short forms where there are some, else \u00xx in lower case), a lone
// surrogate as '?' like QString::toUtf8 writes it, everything else as it is.
namespace JsonText {

// Characters converted to UTF-8 at a time.
constexpr qsizetype chunk = 4096;

bool needsEscape(char16_t c)
{
    return c < 0x20 || c == u'"' || c == u'\\';
}

// The escape of a character that needs one.
struct Escape {
    std::array<char, 6> bytes{};
    qsizetype size = 0;
};

Escape escapeOf(char16_t c)
{
    const auto shortForm = [](char letter) { return Escape{{'\\', letter}, 2}; };
    switch (c) {
    case u'"':
        return shortForm('"');
    case u'\\':
        return shortForm('\\');
    case u'\b':
        return shortForm('b');
    case u'\f':
        return shortForm('f');
    case u'\n':
        return shortForm('n');
    case u'\r':
        return shortForm('r');
    case u'\t':
        return shortForm('t');
    default:
        break;
    }
    static constexpr char hex[] = "0123456789abcdef";
    return {{'\\', 'u', '0', '0', hex[(c >> 4) & 0xF], hex[c & 0xF]}, 6};
}

qsizetype sizeOf(QStringView text)
{
    qsizetype size = 2;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            size += needsEscape(c) ? escapeOf(c).size : 1;
        } else if (c < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            size += 4;
            ++i;
        } else {
            size += QChar::isSurrogate(c) ? 1 : 3;
        }
    }
    return size;
}

// Converts characters that need no escape as QString::toUtf8 does (a lone surrogate as '?'), a
// chunk at a time, never between a surrogate pair's halves.
void appendPlain(QByteArray &out, QStringView run)
{
    while (!run.isEmpty()) {
        qsizetype length = std::min(run.size(), chunk);
        if (length < run.size() && run[length - 1].isHighSurrogate())
            --length;
        out += run.first(length).toUtf8();
        run = run.sliced(length);
    }
}

void append(QByteArray &out, QStringView text)
{
    out += '"';
    qsizetype plainStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!needsEscape(c))
            continue;
        appendPlain(out, text.sliced(plainStart, i - plainStart));
        const Escape escape = escapeOf(c);
        out.append(escape.bytes.data(), escape.size);
        plainStart = i + 1;
    }
    appendPlain(out, text.sliced(plainStart));
    out += '"';
}

} // namespace JsonText

} // namespace

QString ChatMessage::typeName(ChatMessageType type)
{
    for (const auto &[value, text] : typeNames) {
        if (value == type)
            return QString::fromLatin1(text.data(), qsizetype(text.size()));
    }
    return QStringLiteral("unsupported");
}

bool ChatMessage::operator==(const ChatMessage &other) const
{
    const bool sameReply = (!repliedMessage && !other.repliedMessage)
        || (repliedMessage && other.repliedMessage && *repliedMessage == *other.repliedMessage);
    return sameReply && author == other.author && createdAt == other.createdAt && id == other.id
        && metadata == other.metadata && type == other.type && text == other.text && status == other.status
        && remoteId == other.remoteId && roomId == other.roomId && showStatus == other.showStatus
        && updatedAt == other.updatedAt && previewData == other.previewData && otherMembers == other.otherMembers;
}

QString ChatMessage::tips() const
{
    if (!metadata)
        return {};
    const auto found = metadata->find("tips");
    if (found == metadata->end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

ordered_json ChatMessage::toJsonValue() const
{
    ordered_json out = membersAroundText(*this);
    if (type == ChatMessageType::text)
        out["text"] = utf8(text);
    return out;
}

QByteArray ChatMessage::toJson() const
{
    // A reply's text can be megabytes: it is escaped straight into the one buffer that is stored,
    // rather than copied into a JSON value, its dump and the bytes of that. The other members are
    // small and written by the JSON library, one by one in their order.
    const ordered_json members = membersAroundText(*this);
    const bool hasText = type == ChatMessageType::text;
    struct Member {
        std::string key;
        std::string value; // empty for the text
        bool isText = false;
    };
    std::vector<Member> written;
    written.reserve(members.size());
    qsizetype size = 2; // the braces
    for (auto member = members.begin(); member != members.end(); ++member) {
        const bool isText = hasText && member.key() == "text";
        Member out{dumped(ordered_json(member.key())), isText ? std::string() : dumped(*member), isText};
        size += qsizetype(out.key.size() + out.value.size()) + 2; // with ':' and ','
        written.push_back(std::move(out));
    }
    if (hasText)
        size += JsonText::sizeOf(text);

    QByteArray json;
    json.reserve(size);
    json += '{';
    for (const Member &member : written) {
        if (json.size() > 1)
            json += ',';
        json.append(member.key.data(), qsizetype(member.key.size()));
        json += ':';
        if (member.isText)
            JsonText::append(json, text);
        else
            json.append(member.value.data(), qsizetype(member.value.size()));
    }
    json += '}';
    return json;
}

ChatMessageRead ChatMessage::fromJsonValue(const ordered_json &json)
{
    try {
        return {readMessage(json, 0), {}};
    } catch (const ReadError &error) {
        return {std::nullopt, error.message};
    }
}

ChatMessageRead ChatMessage::fromJson(QByteArrayView json)
{
    // Deeper nesting than any real record has is refused, so that nothing later recurses
    // without bound over it.
    struct TooDeep {};
    const auto limitDepth = [](int depth, ordered_json::parse_event_t, ordered_json &) {
        if (depth > maxJsonDepth)
            throw TooDeep{};
        return true;
    };
    ordered_json value;
    try {
        value = ordered_json::parse(json.begin(), json.end(), limitDepth);
    } catch (const ordered_json::exception &) {
        return {std::nullopt, QStringLiteral("The stored message is not valid JSON text")};
    } catch (const TooDeep &) {
        return {std::nullopt, QStringLiteral("The stored message nests JSON values too deeply")};
    }
    return fromJsonValue(value);
}
