#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The chat shown in the desktop layout's right pane: the "chat" route's parameter map, or none.
// Each update counts as a new choice (`choice` grows), so choosing the same chat again builds a
// fresh chat screen.
class ChatListModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasChat READ hasChat NOTIFY changed)
    Q_PROPERTY(QVariantMap params READ params NOTIFY changed)
    Q_PROPERTY(int choice READ choice NOTIFY changed)
public:
    explicit ChatListModel(QObject *parent = nullptr) : QObject(parent) {}

    void update(std::optional<QVariantMap> params)
    {
        m_params = std::move(params);
        ++m_choice;
        emit changed();
    }
    bool hasChat() const { return m_params.has_value(); }
    QVariantMap params() const { return m_params.value_or(QVariantMap()); }
    int choice() const { return m_choice; }

signals:
    void changed();

private:
    std::optional<QVariantMap> m_params;
    int m_choice = 0;
};
