#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The text of the verification code input: digits only, at most `maxLength` of them. Reports the
// code each time the text becomes exactly `maxLength` long.
class CodeInputState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength NOTIFY textChanged)
public:
    explicit CodeInputState(QObject *parent = nullptr);

    // Keeps the digits of `typed` (anything else is dropped), at most maxLength of them.
    static QString filterDigits(const QString &typed, int maxLength);

    QString text() const { return m_text; }
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int maxLength);

    // What the hidden field now holds; returns the text the field must show (the filtered one).
    Q_INVOKABLE QString edit(const QString &typed);

signals:
    void textChanged();
    void completed(const QString &code);

private:
    QString m_text;
    int m_maxLength = 4;
};
