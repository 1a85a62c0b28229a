#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

// The message record of the chat view, as the message store keeps it (one JSON object per row of
// "chat_detail"). The chat screen makes only text messages; records of other kinds read from a
// file keep their kind-specific members as they were.

// Who wrote a message. The user's messages carry id "111" and role "user"; the agent's carry id
// "444" and the first character of the chat name (or "X") as first name.
struct ChatAuthor {
    QString id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> imageUrl;
    std::optional<QString> role; // "admin", "agent", "moderator" or "user"
    std::optional<qint64> createdAt; // milliseconds since 1970-01-01 UTC
    std::optional<qint64> lastSeen;
    std::optional<qint64> updatedAt;
    std::optional<nlohmann::ordered_json> metadata; // an object

    bool operator==(const ChatAuthor &) const = default;
};

enum class ChatMessageType { audio, custom, file, image, system, text, unsupported, video };
enum class ChatMessageStatus { delivered, error, seen, sending, sent };

struct ChatMessage;
struct ChatMessageRead;

struct ChatMessage {
    ChatAuthor author;
    std::optional<qint64> createdAt; // milliseconds since 1970-01-01 UTC
    QString id; // a random UUID (version 4)
    // Agent replies: {"tips": "<token count> tokens…"}; absent on other messages.
    std::optional<nlohmann::ordered_json> metadata;
    ChatMessageType type = ChatMessageType::text;
    QString text; // the text of a text message (written only for that kind)
    std::optional<ChatMessageStatus> status;
    std::optional<QString> remoteId;
    std::optional<QString> roomId;
    std::optional<bool> showStatus;
    std::optional<qint64> updatedAt;
    std::shared_ptr<const ChatMessage> repliedMessage; // a nested message of this same form
    std::optional<nlohmann::ordered_json> previewData; // link-preview data of the text
    // The members of the other kinds ("name", "size", "uri", …), kept as read; an object.
    nlohmann::ordered_json otherMembers = nlohmann::ordered_json::object();

    bool operator==(const ChatMessage &other) const;

    // The tips line of an agent reply ("" when there is none).
    QString tips() const;

    // The stored JSON text (UTF-8, compact); members whose value is null are left out.
    QByteArray toJson() const;
    nlohmann::ordered_json toJsonValue() const;

    // Reads a stored JSON text. Fails (with a message that quotes no content) when the text is
    // not a JSON object, or when a member has the wrong type. A missing or unknown "type" reads as
    // the kind "unsupported".
    static ChatMessageRead fromJson(QByteArrayView json);
    static ChatMessageRead fromJsonValue(const nlohmann::ordered_json &json);

    static QString typeName(ChatMessageType type);
};

// The result of reading a stored message: the message, or why it could not be read.
struct ChatMessageRead {
    std::optional<ChatMessage> message;
    QString error;
    explicit operator bool() const { return message.has_value(); }
};
