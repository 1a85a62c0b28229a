/*
 * Follows the list model: every insertion, removal, reset or data change reruns followMessages.
 * That method works out the newest question and the reply after it, and emits toolsChanged only
 * when either id changed. start accepts only the current newest question, and followMessages
 * cancels an edit once its question stops being the newest, so the edited id always names a shown
 * message.
 */
#include "MessageEditing.h"

#include "MessageBuilder.h"

MessageEditing::MessageEditing(const ChatMessageListModel &messages, QObject *parent)
    : QObject(parent)
    , m_messages(messages)
{
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&m_messages, signal, this, &MessageEditing::followMessages);
    connect(&m_messages, &QAbstractItemModel::modelReset, this, &MessageEditing::followMessages);
    // A finished reply takes the place of the growing one under an id of its own.
    connect(&m_messages, &QAbstractItemModel::dataChanged, this, &MessageEditing::followMessages);
}

int MessageEditing::newestQuestionRow() const
{
    // The scan starts at row 0 and returns the first question it finds; rows run from newest to
    // oldest, so that question is the newest.
    const QList<ChatMessage> &shown = m_messages.messages();
    for (int row = 0; row < shown.size(); ++row) {
        if (MessageBuilder::isQuestion(shown.at(row)))
            return row;
    }
    return -1;
}

QString MessageEditing::start(const QString &messageId)
{
    if (messageId.isEmpty() || messageId != m_newestQuestionId)
        return {};
    m_editingMessageId = messageId;
    emit editingChanged();
    // rowOf finds the message, because m_newestQuestionId was read from the model at its last
    // change.
    return m_messages.messages().at(m_messages.rowOf(messageId)).text;
}

void MessageEditing::cancel()
{
    if (m_editingMessageId.isEmpty())
        return;
    m_editingMessageId.clear();
    emit editingChanged();
}

QString MessageEditing::finish()
{
    // The id is copied before cancel() clears it; with no edit, finish returns "".
    const QString questionId = m_editingMessageId;
    cancel();
    return questionId;
}

void MessageEditing::followMessages()
{
    const int questionRow = newestQuestionRow();
    const QString questionId = questionRow >= 0 ? m_messages.messages().at(questionRow).id : QString();
    // A reply exists only when the question is not at row 0, and then row 0, the newest message,
    // is taken as its reply: a question at row 1 gives the reply at row 0.
    const QString replyId = questionRow > 0 ? m_messages.newest().id : QString();
    if (questionId == m_newestQuestionId && replyId == m_newestReplyId)
        return;
    m_newestQuestionId = questionId;
    m_newestReplyId = replyId;
    // editingChanged is emitted before toolsChanged when the edited question is replaced or
    // removed.
    if (isEditing() && m_editingMessageId != questionId)
        cancel();
    emit toolsChanged();
}
