#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The account screen: the user name with its editor, and account deletion.
class PersonalChangeNamePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int routeKey MEMBER m_routeKey NOTIFY routeKeyChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userChanged)
    Q_PROPERTY(bool clearButtonShown READ clearButtonShown WRITE setClearButtonShown NOTIFY clearButtonShownChanged)
    Q_PROPERTY(bool desktopStyle READ desktopStyle CONSTANT)
public:
    explicit PersonalChangeNamePageState(QObject *parent = nullptr);

    QString userName() const;
    bool clearButtonShown() const { return m_clearButtonShown; }
    void setClearButtonShown(bool shown);
    bool desktopStyle() const { return m_desktopStyle; }

    // The change-name action: the view opens the editor (always empty).
    Q_INVOKABLE void openEditor();
    // The editor's button with the text exactly as typed.
    Q_INVOKABLE void changeNick(const QString &name);
    // The delete row: asks for confirmation, then deletes the account.
    Q_INVOKABLE void deleteAccount();
    void logOff();
    // The back control.
    Q_INVOKABLE void close();

signals:
    void routeKeyChanged();
    void userChanged();
    void clearButtonShownChanged();
    void focusCleared();
    void editorRequested();
    void editorCloseRequested();

private:
    int m_routeKey = 0;
    bool m_clearButtonShown = false;
    bool m_desktopStyle = false;
};
