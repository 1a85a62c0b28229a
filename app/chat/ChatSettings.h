#pragma once

#include "ChatModelSettings.h"

#include <QObject>
#include <QString>

class MessageProvider;

// The settings popup of one chat: the token limit of a reply (its slider runs from 0 to 1 of 4000
// tokens) and the own-key model settings. save() keeps both for the chat.
class ChatSettings : public QObject {
    Q_OBJECT
public:
    explicit ChatSettings(QObject *parent = nullptr);

    // The chat shown, with the limit it was opened with.
    void open(const QString &chatId, const QString &maxTokens);

    QString maxTokens() const { return m_maxTokens; }
    double sliderPosition() const;
    // Below a tenth the limit stays at 100 tokens, and a toast says so.
    void setSliderPosition(double position);
    ChatModelSettings *modelSettings() { return &m_modelSettings; }
    const ChatModelSettings &modelSettings() const { return m_modelSettings; }
    // Keeps the limit in `store` and the model settings for the chat.
    void save(MessageProvider &store);

signals:
    void maxTokensChanged();
    void saved();

private:
    QString m_maxTokens = QStringLiteral("1000");
    ChatModelSettings m_modelSettings;
};
