#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

// Where to save a file, as the user chooses it. The window's platform save dialog answers (it
// listens for dialogRequested and calls chosen or cancelled); a test installs an answerer of its
// own instead, so that no dialog is needed.
class SaveFileChoice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // The answer: the chosen local file path, or "" when the user cancelled.
    using Answer = std::function<void(const QString &path)>;
    // Answers a question in place of the dialog: the suggested file name and the name filters.
    using Answerer = std::function<void(const QString &suggestedName, const QStringList &nameFilters, const Answer &answer)>;

    static SaveFileChoice &instance();
    static SaveFileChoice *create(QQmlEngine *, QJSEngine *);

    // Asks for a file to save to. `answer` runs once, unless `context` is gone by then. A question
    // still open is answered as cancelled first.
    void ask(const QString &suggestedName, const QStringList &nameFilters, QObject *context, Answer answer);
    // Replaces the dialog (nullptr: the dialog again).
    void setAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }

    // The dialog's answers.
    Q_INVOKABLE void chosen(const QUrl &file);
    Q_INVOKABLE void cancelled();

signals:
    // The save dialog opens in `folder` with `file` suggested and these name filters.
    void dialogRequested(const QUrl &folder, const QUrl &file, const QStringList &nameFilters);

private:
    SaveFileChoice() = default;
    // Where the dialog starts: the user's documents folder.
    static QString startFolder();
    void answerWith(const QString &path);

    Answerer m_answerer;
    QPointer<QObject> m_context;
    Answer m_pending;
};
