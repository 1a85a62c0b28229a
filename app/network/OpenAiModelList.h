#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// The models an OpenAI-compatible server offers to a key (GET /v1/models), asked once per server
// and key for the session; refresh() asks again. One list for the whole process.
class OpenAiModelList : public QObject {
    Q_OBJECT
public:
    struct State {
        QStringList models;
        QString failure; // why the last request gave no list ("" when it did)
        bool loading = false;
        bool loaded = false;
    };

    static OpenAiModelList &instance();

    // What is known for the server in use and `key`.
    State stateFor(const QString &key) const;
    // Asks the server in use unless the list for `key` is known or on its way.
    void load(const QString &key);
    // Asks again, whatever is known.
    void refresh(const QString &key);

    // The model ids of a /v1/models reply ({"data": [{"id": ...}, ...]}), sorted and without
    // repeats; nullopt for any other body.
    static std::optional<QStringList> parseModelIds(const QByteArray &body);

signals:
    void changed();

private:
    OpenAiModelList() = default;
    static QString cacheKey(const QString &key);
    void ask(const QString &key);

    QHash<QString, State> m_states; // by server address and key
};
