#include "ChatOptionsStore.h"

#include "ChatDBManager.h"
#include "DatabaseError.h"
#include "DatabaseLog.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

const QString fileName = QStringLiteral("norvo-chat-options.json");
const QString chatsKey = QStringLiteral("chats");
const QString modelKey = QStringLiteral("model");
const QString temperatureKey = QStringLiteral("temperature");

QJsonObject entryOf(const DirectChatOptions &options)
{
    QJsonObject entry{{modelKey, options.model}};
    if (options.temperature)
        entry.insert(temperatureKey, *options.temperature);
    return entry;
}

DirectChatOptions optionsFrom(const QJsonObject &entry)
{
    DirectChatOptions options;
    const QString model = entry.value(modelKey).toString();
    if (!model.isEmpty())
        options.model = model;
    const QJsonValue temperature = entry.value(temperatureKey);
    if (temperature.isDouble() && temperature.toDouble() >= DirectChatOptions::minTemperature
        && temperature.toDouble() <= DirectChatOptions::maxTemperature)
        options.temperature = temperature.toDouble();
    return options;
}

} // namespace

ChatOptionsStore::ChatOptionsStore()
    : ChatOptionsStore(QDir(ChatDBManager::documentsFolder()).filePath(fileName))
{
}

ChatOptionsStore::ChatOptionsStore(QString filePath)
    : m_filePath(std::move(filePath))
{
}

DirectChatOptions ChatOptionsStore::optionsOf(const QString &chatId) const
{
    return optionsFrom(readChats().value(chatId).toObject());
}

void ChatOptionsStore::save(const QString &chatId, const DirectChatOptions &options)
{
    QJsonObject chats = chatsForChange();
    if (options.isDefault())
        chats.remove(chatId);
    else
        chats.insert(chatId, entryOf(options));
    writeChats(chats);
}

void ChatOptionsStore::removeChats(const QStringList &chatIds)
{
    if (chatIds.isEmpty() || !QFile::exists(m_filePath))
        return;
    QJsonObject chats = chatsForChange();
    bool changed = false;
    for (const QString &chatId : chatIds) {
        if (chats.contains(chatId)) {
            chats.remove(chatId);
            changed = true;
        }
    }
    if (changed)
        writeChats(chats);
}

QJsonObject ChatOptionsStore::readChats() const
{
    QFile file(m_filePath);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("The chat options file %1 cannot be read").arg(m_filePath));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value(chatsKey).isObject())
        throw DatabaseError(QStringLiteral("The chat options file %1 is not a chat options file").arg(m_filePath));
    return document.object().value(chatsKey).toObject();
}

QJsonObject ChatOptionsStore::chatsForChange() const
{
    try {
        return readChats();
    } catch (const DatabaseError &error) {
        qCWarning(norvoDb) << error.message() << "- it is replaced";
        return {};
    }
}

void ChatOptionsStore::writeChats(const QJsonObject &chats)
{
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(QJsonObject{{chatsKey, chats}}).toJson(QJsonDocument::Indented)) < 0
        || !file.commit())
        throw DatabaseError(QStringLiteral("The chat options file %1 cannot be written").arg(m_filePath));
}
