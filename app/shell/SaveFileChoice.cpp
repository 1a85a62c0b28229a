#include "SaveFileChoice.h"

#include <QDir>
#include <QJSEngine>
#include <QStandardPaths>

SaveFileChoice &SaveFileChoice::instance()
{
    static SaveFileChoice *choice = new SaveFileChoice; // lives until the process ends
    return *choice;
}

SaveFileChoice *SaveFileChoice::create(QQmlEngine *, QJSEngine *)
{
    SaveFileChoice *choice = &instance();
    QJSEngine::setObjectOwnership(choice, QJSEngine::CppOwnership);
    return choice;
}

void SaveFileChoice::ask(const QString &suggestedName, const QStringList &nameFilters, QObject *context, Answer answer)
{
    if (m_pending)
        answerWith(QString());
    m_context = context;
    m_pending = std::move(answer);
    if (!m_answerer) {
        const QString folder = startFolder();
        emit dialogRequested(QUrl::fromLocalFile(folder), QUrl::fromLocalFile(QDir(folder).filePath(suggestedName)),
                             nameFilters);
        return;
    }
    m_answerer(suggestedName, nameFilters, [this](const QString &path) { answerWith(path); });
}

QString SaveFileChoice::startFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

void SaveFileChoice::chosen(const QUrl &file)
{
    answerWith(file.toLocalFile());
}

void SaveFileChoice::cancelled()
{
    answerWith(QString());
}

void SaveFileChoice::answerWith(const QString &path)
{
    const Answer answer = std::exchange(m_pending, nullptr);
    const bool contextGone = m_context.isNull();
    m_context.clear();
    if (answer && !contextGone)
        answer(path);
}
