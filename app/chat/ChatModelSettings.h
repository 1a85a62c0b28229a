#pragma once

#include "network/DirectChatOptions.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The own-key part of a chat's settings popup: the model the chat asks for (one of the server's
// models, or any name typed) and an optional temperature. Offered only while the own key is in
// use; the popup edits a draft, which save() keeps for the chat (ChatOptionsStore).
class ChatModelSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each chat screen owns one")
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QString model READ model NOTIFY changed)
    Q_PROPERTY(QString defaultModel READ defaultModel CONSTANT)
    Q_PROPERTY(QStringList models READ models NOTIFY listChanged)
    Q_PROPERTY(bool loadingModels READ loadingModels NOTIFY listChanged)
    // What to say about the list: loading, why it failed, or that it is empty; "" otherwise.
    Q_PROPERTY(QString listMessage READ listMessage NOTIFY listChanged)
    Q_PROPERTY(bool temperatureOn READ temperatureOn NOTIFY changed)
    Q_PROPERTY(double temperature READ temperature NOTIFY changed)
    Q_PROPERTY(QString temperatureText READ temperatureText NOTIFY changed)
    Q_PROPERTY(double minTemperature READ minTemperature CONSTANT)
    Q_PROPERTY(double maxTemperature READ maxTemperature CONSTANT)

public:
    static constexpr double temperatureStep = 0.1;
    static constexpr double initialTemperature = 1.0;

    explicit ChatModelSettings(QObject *parent = nullptr);

    void setChatId(const QString &chatId) { m_chatId = chatId; }

    bool available() const { return m_available; }
    QString model() const { return m_draft.model; }
    QString defaultModel() const { return QString::fromLatin1(DirectChatOptions::defaultModel); }
    QStringList models() const;
    bool loadingModels() const;
    QString listMessage() const;
    bool temperatureOn() const { return m_draft.temperature.has_value(); }
    double temperature() const { return m_draft.temperature.value_or(m_lastTemperature); }
    QString temperatureText() const;
    double minTemperature() const { return DirectChatOptions::minTemperature; }
    double maxTemperature() const { return DirectChatOptions::maxTemperature; }

    // The options kept for the chat; the defaults when they cannot be read.
    DirectChatOptions savedOptions() const;
    // Keeps the draft for the chat (nothing while the own key is not in use). A failure is
    // shown as a toast; false then.
    bool save();

    // The popup opened: the draft starts from the kept options, and with the own key in use the
    // server's model list is asked for (once per session).
    Q_INVOKABLE void load();
    Q_INVOKABLE void refreshModels();
    // A model picked from the list or typed; saved trimmed, and an empty name saves the default.
    Q_INVOKABLE void setModel(const QString &name);
    Q_INVOKABLE void setTemperatureOn(bool on);
    // Rounded to a tenth, within the allowed range.
    Q_INVOKABLE void setTemperature(double value);

signals:
    void changed();
    void listChanged();

private:
    QString m_chatId;
    QString m_key; // the own key in use when the popup opened
    bool m_available = false;
    DirectChatOptions m_draft;
    double m_lastTemperature = initialTemperature; // shown while the temperature is off
};
