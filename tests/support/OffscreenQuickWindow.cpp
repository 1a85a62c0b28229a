/*
 * Builds the application's QML window offscreen for tests and drives it with synthetic input.
 * load() first prepares the process-wide state once (texts, style, module types), then loads the
 * given QML or the default shell into the engine, keeps the last root object as the window and
 * waits until it is exposed. The lookup helpers walk the item tree from the content item, so items
 * in popups and in the overlay are found too. itemOnTopAt reproduces paint order to tell which
 * item is drawn at a point. The input helpers send mouse, key and wheel events straight to the
 * window, so load() must have succeeded before they are used.
 */
#include "OffscreenQuickWindow.h"

#include "shell/ShellSetup.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <algorithm>

void qml_register_types_Norvo();

OffscreenQuickWindow::OffscreenQuickWindow(QSize size) : m_size(size) {}

OffscreenQuickWindow::~OffscreenQuickWindow()
{
    // The window goes before the engine that made it.
    delete m_window;
}

bool OffscreenQuickWindow::prepareProcess(QString *error)
{
    // Texts, the toolkit style and the module's types are process-wide and set once.
    static bool prepared = false;
    // Static, so every later call reports the first preparation's result and nothing is tried
    // again.
    static QString failure;
    if (!prepared) {
        // Set before the steps run, so they happen at most once per process even when loading the
        // texts fails.
        prepared = true;
        // loadTexts can fail without giving a reason. An empty failure means success below, so a
        // message has to be supplied.
        if (!ShellSetup::loadTexts(&failure) && failure.isEmpty())
            failure = QStringLiteral("the text catalogue did not load");
        ShellSetup::setStyle();
        qml_register_types_Norvo();
    }
    if (error)
        *error = failure;
    return failure.isEmpty();
}

QByteArray OffscreenQuickWindow::shellWindowQml(QSize size)
{
    return QStringLiteral(R"(
        import QtQuick
        import QtQuick.Controls
        import Norvo
        ApplicationWindow {
            width: %1; height: %2; visible: true
            RouterView { objectName: "router"; anchors.fill: parent }
            OverlayHost {}
        }
    )")
        .arg(size.width())
        .arg(size.height())
        .toUtf8();
}

bool OffscreenQuickWindow::load(const QByteArray &qml)
{
    if (m_window) {
        m_error = QStringLiteral("a window is already loaded");
        return false;
    }
    if (!prepareProcess(&m_error))
        return false;
    m_engine.addImportPath(QStringLiteral("qrc:/"));
    ShellSetup::prepareEngine(m_engine);
    QStringList warnings;
    // Warnings are gathered only while loadData runs. They explain a failed load in m_error.
    const QMetaObject::Connection collecting =
        QObject::connect(&m_engine, &QQmlEngine::warnings, &m_engine, [&warnings](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                warnings << e.toString();
        });
    // Empty qml means the default shell window at m_size.
    m_engine.loadData(qml.isEmpty() ? shellWindowQml(m_size) : qml);
    QObject::disconnect(collecting);
    const QList<QObject *> roots = m_engine.rootObjects();
    // A root that is not a QQuickWindow, or no root at all, counts as a failed load.
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constLast());
    if (!m_window) {
        m_error = QStringLiteral("the window did not load: ") + warnings.join(QLatin1Char('\n'));
        return false;
    }
    // On a timeout m_window stays set, so a later load() is refused as "already loaded".
    if (!QTest::qWaitForWindowExposed(m_window)) {
        m_error = QStringLiteral("the window was not exposed");
        return false;
    }
    return true;
}

QQuickItem *OffscreenQuickWindow::contentItem() const
{
    return m_window ? m_window->contentItem() : nullptr;
}

// Pre-order depth first: an item matches before its children, and earlier siblings before later
// ones.
QQuickItem *OffscreenQuickWindow::findItem(QQuickItem *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

QQuickItem *OffscreenQuickWindow::findItem(const QString &objectName) const
{
    return findItem(contentItem(), objectName);
}

QList<QQuickItem *> OffscreenQuickWindow::findItems(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (root->objectName() == objectName)
        found << root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        found << findItems(child, objectName);
    return found;
}

QQuickItem *OffscreenQuickWindow::waitForItem(const QString &objectName, int timeoutMs) const
{
    QQuickItem *item = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            // Reset on every poll, so an item that was visible earlier but is hidden now does not
            // count. The loop keeps the last visible match, which is the topmost in tree order.
            item = nullptr;
            const QList<QQuickItem *> named = findItems(contentItem(), objectName);
            for (QQuickItem *candidate : named) {
                if (candidate->isVisible())
                    item = candidate;
            }
            return item != nullptr;
        },
        timeoutMs);
    // qWaitFor returns false on a timeout; the caller then gets null.
    return shown ? item : nullptr;
}

QList<QQuickItem *> OffscreenQuickWindow::collect(QQuickItem *root, const char *className)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    // inherits() follows the meta-object chain, so "QQuickItem" matches every item. findShown
    // relies on this.
    if (root->inherits(className))
        found << root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        found << collect(child, className);
    return found;
}

namespace {

// The last item in paint order under `item` (itself included) that draws something at `scenePos`.
QQuickItem *topDrawnAt(QQuickItem *item, QPointF scenePos)
{
    // An invisible or fully transparent item hides its whole subtree.
    if (!item->isVisible() || item->opacity() <= 0)
        return nullptr;
    const QPointF local = item->mapFromScene(scenePos);
    // A clipping item hides any descendant drawn outside its own bounds.
    if (item->clip() && !item->contains(local))
        return nullptr;
    QList<QQuickItem *> children = item->childItems();
    // The stable sort keeps tree order among equal z, so later siblings count as painted above
    // earlier ones.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    // Children with z >= 0 paint above their parent and are tried from the top down. The sort puts
    // the negative ones first, so the reverse scan can stop at the first of them.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->z() < 0)
            break;
        if (QQuickItem *found = topDrawnAt(*it, scenePos))
            return found;
    }
    // The item itself counts only if it draws content and the point lies inside it.
    if (item->flags().testFlag(QQuickItem::ItemHasContents) && item->contains(local))
        return item;
    // Children with negative z paint beneath the parent. With children A (z 0), B (z 1) and C (z
    // -1), the order tried is B, A, the item, then C.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->z() >= 0)
            continue;
        if (QQuickItem *found = topDrawnAt(*it, scenePos))
            return found;
    }
    return nullptr;
}

} // namespace

QQuickItem *OffscreenQuickWindow::itemOnTopAt(QPointF windowPos) const
{
    return itemOnTopAt(m_window, windowPos);
}

QQuickItem *OffscreenQuickWindow::itemOnTopAt(QQuickWindow *window, QPointF windowPos)
{
    QQuickItem *root = window ? window->contentItem() : nullptr;
    return root ? topDrawnAt(root, windowPos) : nullptr;
}

bool OffscreenQuickWindow::isWithin(QQuickItem *item, QQuickItem *ancestor)
{
    return item && ancestor && (item == ancestor || ancestor->isAncestorOf(item));
}

bool OffscreenQuickWindow::isShown(QQuickItem *item)
{
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() == 0)
            return false;
    }
    // For a null item the loop never runs, so this final check is what returns false.
    return item != nullptr;
}

QQuickItem *OffscreenQuickWindow::findShown(QQuickItem *root, const QString &objectName)
{
    // Returns the first shown match in tree order, unlike waitForItem, which takes the last.
    for (QQuickItem *item : collect(root, "QQuickItem")) {
        if (item->objectName() == objectName && isShown(item))
            return item;
    }
    return nullptr;
}

bool OffscreenQuickWindow::isOnTop(QQuickItem *item)
{
    // The item's centre is mapped to scene coordinates and tested in the item's own window, not
    // necessarily m_window.
    return item && isWithin(itemOnTopAt(item->window(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2))), item);
}

bool OffscreenQuickWindow::saveForLook(const QString &name) const
{
    const QString folder = qEnvironmentVariable("NORVO_SCREENSHOT_DIR");
    // Without the variable nothing is saved and the result is true, so tests pass whether or not
    // screenshots are wanted.
    if (folder.isEmpty())
        return true;
    return QDir().mkpath(folder) && m_window->grabWindow().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

void OffscreenQuickWindow::click(QQuickItem *item) const
{
    if (item)
        click(item, QPointF(item->width() / 2, item->height() / 2));
}

void OffscreenQuickWindow::click(QQuickItem *item, QPointF local) const
{
    if (item)
        clickAt(item->mapToScene(local));
}

void OffscreenQuickWindow::clickAt(QPointF windowPos) const
{
    // toPoint rounds to whole pixels.
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, windowPos.toPoint());
}

void OffscreenQuickWindow::type(const QString &text) const
{
    for (const QChar c : text) {
        // Letters map to their key codes; everything else travels as text only.
        const QChar upper = c.toUpper();
        // For printable ASCII, the upper-case code equals the Qt key value. 'b' gives 0x42, which
        // is Qt::Key_B, and 'é' gives Key_unknown with text "é".
        const Qt::Key code = upper.unicode() < 0x80 && upper.isPrint() ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
        // Only upper-case characters get Shift: 'B' sends Key_B with Shift, and 'b' sends Key_B
        // without it.
        const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::sendKeyEvent(QTest::Click, m_window, code, QString(c), modifiers);
    }
}

void OffscreenQuickWindow::key(Qt::Key key) const
{
    QTest::keyClick(m_window, key);
}

void OffscreenQuickWindow::turnWheel(QQuickItem *item, int notches, ulong timestamp)
{
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // The angle delta is vertical, at 120 per notch: 2 notches give 240 and -1 gives -120. The
    // pixel delta is empty, as from a wheel mouse.
    QWheelEvent wheel(at, item->window()->mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    wheel.setTimestamp(timestamp);
    // Sent to the window, not the item, so normal delivery picks the item under the point.
    QGuiApplication::sendEvent(item->window(), &wheel);
}
