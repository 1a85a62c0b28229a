#include "Dialogs.h"

#include "NorvoLocalManager.h"
#include "core/Platform.h"

#include <QJSEngine>
#include <QJSValue>

namespace {
constexpr int alertWidth = 320;
constexpr int contentWidth = 480;
} // namespace

Dialogs::Alert Dialogs::buildAlert(const QString &title, const QString &message, const QString &confirmText,
                                   const QString &cancelText)
{
    return {title.isEmpty() ? NorvoLocalManager::of().alertDefaultTitle() : title, message, confirmText, cancelText};
}

Dialogs &Dialogs::instance()
{
    static Dialogs *dialogs = new Dialogs; // lives until the process ends
    return *dialogs;
}

Dialogs *Dialogs::create(QQmlEngine *, QJSEngine *)
{
    Dialogs *dialogs = &instance();
    QJSEngine::setObjectOwnership(dialogs, QJSEngine::CppOwnership);
    return dialogs;
}

Dialogs::Dialogs(QObject *parent) : QAbstractListModel(parent) {}

int Dialogs::showAlertDialog(const QString &title, const QString &message, const QString &confirmText,
                             const QString &cancelText, std::function<void()> onConfirm)
{
    const Alert alert = buildAlert(title, message, confirmText, cancelText);
    const bool asDialog = useDesktopStyle();
    return open({{QStringLiteral("kind"), QStringLiteral("alert")},
                 {QStringLiteral("asDialog"), asDialog},
                 {QStringLiteral("panelWidth"), alertWidth},
                 {QStringLiteral("title"), alert.title},
                 {QStringLiteral("message"), alert.message},
                 {QStringLiteral("confirmText"), alert.confirmText},
                 {QStringLiteral("cancelText"), alert.cancelText},
                 {QStringLiteral("background"), QColor(Qt::transparent)},
                 {QStringLiteral("fullHeight"), true}},
                std::move(onConfirm));
}

int Dialogs::showAlert(const QString &title, const QString &message, const QString &confirmText,
                       const QString &cancelText, const QJSValue &onConfirm)
{
    std::function<void()> callback;
    if (onConfirm.isCallable())
        callback = [onConfirm] { QJSValue(onConfirm).call(); };
    return showAlertDialog(title, message, confirmText, cancelText, std::move(callback));
}

int Dialogs::showNorvoContentDialog(const QVariant &content, const QVariantMap &properties, const QColor &sheetColor)
{
    const bool asDialog = useDesktopStyle();
    return open({{QStringLiteral("kind"), QStringLiteral("content")},
                 {QStringLiteral("asDialog"), asDialog},
                 {QStringLiteral("panelWidth"), contentWidth},
                 {QStringLiteral("content"), content},
                 {QStringLiteral("contentProperties"), properties},
                 {QStringLiteral("background"), asDialog ? QColor(Qt::transparent) : sheetColor},
                 {QStringLiteral("fullHeight"), false}},
                {});
}

int Dialogs::showNorvoEditContentDialog(const QVariant &content, const QVariantMap &properties)
{
    return open({{QStringLiteral("kind"), QStringLiteral("edit")},
                 {QStringLiteral("asDialog"), useDesktopStyle()},
                 {QStringLiteral("panelWidth"), contentWidth},
                 {QStringLiteral("content"), content},
                 {QStringLiteral("contentProperties"), properties},
                 {QStringLiteral("background"), QColor(Qt::transparent)},
                 {QStringLiteral("fullHeight"), true}},
                {});
}

int Dialogs::open(QVariantMap values, std::function<void()> onConfirm)
{
    const int id = m_nextId++;
    values.insert(QStringLiteral("panelId"), id);
    beginInsertRows({}, int(m_panels.size()), int(m_panels.size()));
    m_panels.append({id, std::move(values), std::move(onConfirm)});
    endInsertRows();
    return id;
}

int Dialogs::rowOf(int panelId) const
{
    for (int row = 0; row < m_panels.size(); ++row) {
        if (m_panels.at(row).id == panelId)
            return row;
    }
    return -1;
}

void Dialogs::confirm(int panelId)
{
    const int row = rowOf(panelId);
    if (row < 0)
        return;
    const std::function<void()> onConfirm = m_panels.at(row).onConfirm;
    close(panelId);
    if (onConfirm)
        onConfirm();
}

void Dialogs::close(int panelId)
{
    const int row = rowOf(panelId);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_panels.removeAt(row);
    endRemoveRows();
}

bool Dialogs::sheetReleased(int panelId, qreal distance)
{
    const int row = rowOf(panelId);
    if (row < 0 || m_panels.at(row).values.value(QStringLiteral("asDialog")).toBool() || distance < sheetCloseDistance)
        return false;
    close(panelId);
    return true;
}

void Dialogs::closeTop()
{
    if (!m_panels.isEmpty())
        close(m_panels.last().id);
}

bool Dialogs::isOpen(int panelId) const
{
    return rowOf(panelId) >= 0;
}

QVariantMap Dialogs::panel(int row) const
{
    return row >= 0 && row < m_panels.size() ? m_panels.at(row).values : QVariantMap();
}

int Dialogs::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_panels.size());
}

QVariant Dialogs::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QByteArray name = roleNames().value(role);
    return name.isEmpty() ? QVariant() : m_panels.at(index.row()).values.value(QString::fromLatin1(name));
}

QHash<int, QByteArray> Dialogs::roleNames() const
{
    return {
        {PanelIdRole, "panelId"},
        {KindRole, "kind"},
        {AsDialogRole, "asDialog"},
        {PanelWidthRole, "panelWidth"},
        {TitleRole, "title"},
        {MessageRole, "message"},
        {ConfirmTextRole, "confirmText"},
        {CancelTextRole, "cancelText"},
        {ContentRole, "content"},
        {ContentPropertiesRole, "contentProperties"},
        {BackgroundRole, "background"},
        {FullHeightRole, "fullHeight"},
    };
}
