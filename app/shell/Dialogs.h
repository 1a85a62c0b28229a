#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;
#include <QJSValue>

// The panels over the current screen: the confirmation dialog and the content panels. They are
// popups, not routes: opening or closing one tells the route observer nothing. C++ decides which
// panels are open (and how they look: a centred dialog in desktop style, a bottom sheet on phones);
// OverlayHost.qml shows them, one popup per row, and reports the user's choices back.
class Dialogs : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum Role {
        PanelIdRole = Qt::UserRole + 1,
        KindRole, // "alert", "content" or "edit"
        AsDialogRole, // a centred dialog (desktop style), else a bottom sheet
        PanelWidthRole, // dialog width; a sheet spans the window
        TitleRole,
        MessageRole,
        ConfirmTextRole,
        CancelTextRole,
        ContentRole, // a QQmlComponent or the URL of a QML file
        ContentPropertiesRole,
        BackgroundRole, // the sheet's background (transparent for dialogs and edit sheets)
        FullHeightRole, // the sheet may grow to the full height (above the keyboard)
    };
    Q_ENUM(Role)

    // What the confirmation panel shows.
    struct Alert {
        QString title;
        QString message;
        QString confirmText;
        QString cancelText;
    };
    // The panel's texts: a missing title becomes the catalogue's default title.
    static Alert buildAlert(const QString &title, const QString &message, const QString &confirmText,
                            const QString &cancelText);

    static Dialogs &instance();
    static Dialogs *create(QQmlEngine *, QJSEngine *);

    // Shows the confirmation panel. `onConfirm` runs after the panel has closed, so it may open
    // another panel. Returns the panel's id.
    int showAlertDialog(const QString &title, const QString &message, const QString &confirmText,
                        const QString &cancelText, std::function<void()> onConfirm = {});
    // The same for QML callers; `onConfirm` is a function or undefined.
    Q_INVOKABLE int showAlert(const QString &title, const QString &message, const QString &confirmText,
                              const QString &cancelText, const QJSValue &onConfirm);
    // Shows a prepared content view (`content`: a QQmlComponent or a QML file URL, created with
    // `properties`): a 480-wide dialog in desktop style, else a sheet on `sheetColor`.
    Q_INVOKABLE int showNorvoContentDialog(const QVariant &content, const QVariantMap &properties = {},
                                           const QColor &sheetColor = QColor());
    // Shows content built for the current layout: a 480-wide dialog in desktop style, else a
    // transparent sheet that may rise to the full height, above the on-screen keyboard.
    Q_INVOKABLE int showNorvoEditContentDialog(const QVariant &content, const QVariantMap &properties = {});

    // The confirm button: closes the panel, then runs its callback.
    Q_INVOKABLE void confirm(int panelId);
    // Cancel, the close icon, a tap outside or a swipe down: closes the panel.
    Q_INVOKABLE void close(int panelId);
    // A bottom sheet dragged down by `distance` pixels and let go: far enough closes it.
    Q_INVOKABLE bool sheetReleased(int panelId, qreal distance);
    static constexpr qreal sheetCloseDistance = 80;
    // Closes the topmost panel (what a content view calls to close itself).
    Q_INVOKABLE void closeTop();

    Q_INVOKABLE bool isOpen(int panelId) const;
    int count() const { return int(m_panels.size()); }
    QVariantMap panel(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    explicit Dialogs(QObject *parent = nullptr);
    struct Panel {
        int id;
        QVariantMap values; // by role name
        std::function<void()> onConfirm;
    };
    int open(QVariantMap values, std::function<void()> onConfirm);
    int rowOf(int panelId) const;

    QList<Panel> m_panels;
    int m_nextId = 1;
};
