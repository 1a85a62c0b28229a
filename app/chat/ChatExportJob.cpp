#include "ChatExportJob.h"

#include "CatalogueText.h"

#include "shell/SaveFileChoice.h"
#include "shell/ToastUtil.h"

namespace {

// A file name for the chat: characters no file system takes become "_".
QString fileNameFor(const QString &chatName, const QString &suffix)
{
    QString name = chatName.trimmed();
    for (QChar &c : name) {
        if (c < QChar(0x20) || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return (name.isEmpty() ? QStringLiteral("chat") : name) + QLatin1Char('.') + suffix;
}

} // namespace

ChatExportJob::ChatExportJob(QObject *parent) : QObject(parent)
{
    m_slowTimer.setSingleShot(true);
    m_slowTimer.setInterval(progressDelayMs);
    connect(&m_slowTimer, &QTimer::timeout, this, [this] {
        m_slow = true;
        emit changed();
    });
}

double ChatExportJob::progress() const
{
    if (!m_exporter || m_exporter->total() <= 0)
        return 0;
    return double(m_exporter->done()) / double(m_exporter->total());
}

void ChatExportJob::ask(const QString &format, const ChatExportFormat::Chat &chat)
{
    const std::optional<ChatExportFormat::Kind> kind = ChatExportFormat::kindNamed(format);
    if (!kind || running())
        return;
    const QString suffix = ChatExportFormat::fileSuffix(*kind);
    const QString filter = (*kind == ChatExportFormat::Kind::json ? QStringLiteral("JSON (*.") : QStringLiteral("Markdown (*."))
                           + suffix + QLatin1Char(')');
    SaveFileChoice::instance().ask(fileNameFor(chat.name, suffix), {filter}, this, [this, kind, chat](const QString &path) {
        if (!path.isEmpty())
            start(*kind, chat, path);
    });
}

void ChatExportJob::start(ChatExportFormat::Kind kind, const ChatExportFormat::Chat &chat, const QString &path)
{
    if (running())
        return;
    m_exporter = new ChatExporter(chat.id, ChatExportFormat(kind, chat), path, this);
    connect(m_exporter, &ChatExporter::progressed, this, &ChatExportJob::changed);
    connect(m_exporter, &ChatExporter::finished, this,
            [this](const QString &file) { end(catalogueText("exportDone").arg(file)); });
    connect(m_exporter, &ChatExporter::failed, this,
            [this](const QString &reason) { end(catalogueText("exportFailed").arg(reason)); });
    m_slow = false;
    m_slowTimer.start();
    emit changed();
    m_exporter->start();
}

void ChatExportJob::end(const QString &toast)
{
    m_slowTimer.stop();
    m_exporter->deleteLater(); // it is still reporting
    m_exporter = nullptr;
    m_slow = false;
    emit changed();
    ToastUtil::show(toast);
}
