#pragma once

#include "ChatMessageListModel.h"

#include <QObject>
#include <QString>

// The messages the conversation tools act on, as the shown messages change: the newest question
// and the reply after it (the ones that can be edited and regenerated), and the question being
// edited in the message box. An edit ends when its question is no longer the newest.
class MessageEditing : public QObject {
    Q_OBJECT
public:
    explicit MessageEditing(const ChatMessageListModel &messages, QObject *parent = nullptr);

    // "" when there is none.
    QString newestQuestionId() const { return m_newestQuestionId; }
    QString newestReplyId() const { return m_newestReplyId; }
    // The row of the newest question, -1 when there is none.
    int newestQuestionRow() const;
    // "" while no question is edited.
    QString editingMessageId() const { return m_editingMessageId; }
    bool isEditing() const { return !m_editingMessageId.isEmpty(); }

    // Starts editing the newest question: returns its text for the message box ("" for any other
    // message, and then nothing starts).
    QString start(const QString &messageId);
    void cancel();
    // Ends the edit and returns its question's id, for sending the edited text in its place.
    QString finish();

signals:
    void toolsChanged();
    void editingChanged();

private:
    void followMessages();

    const ChatMessageListModel &m_messages;
    QString m_newestQuestionId;
    QString m_newestReplyId;
    QString m_editingMessageId;
};
