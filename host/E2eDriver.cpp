/*
 * Runs a command server on a local socket that drives the program's Qt Quick window for end-to-end
 * tests. accept wires up each new connection, readCommands takes complete lines from it, and
 * handle answers each line with one compact JSON reply, written and flushed in arrival order.
 * handle dispatches on "cmd" and finds items through findItem, which walks the item tree
 * depth-first with visit and keeps only items that isShown judges to be on screen. Any
 * std::exception thrown along the way, including the CommandError of the helpers, becomes an
 * {"ok":false,"error":...} reply, so a bad command leaves the connection open. m_clock stamps the
 * synthesized wheel and swipe events.
 */
#include "E2eDriver.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

// Thrown for a command that cannot be carried out; handle turns its text into the reply's "error".
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Prefers the first visible Qt Quick window among the top-level windows; with none visible it
// falls back to a hidden one, and it throws when there is no Qt Quick window at all.
QQuickWindow *mainWindow()
{
    QQuickWindow *fallback = nullptr;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quickWindow = qobject_cast<QQuickWindow *>(window);
        if (!quickWindow)
            continue;
        if (quickWindow->isVisible())
            return quickWindow;
        // A hidden window is kept only as a fallback; a later hidden window replaces an earlier
        // one.
        fallback = quickWindow;
    }
    if (!fallback)
        throw CommandError("the program has no window yet");
    return fallback;
}

// Shown on screen: visible with all its ancestors, not fully transparent, not empty, and at least
// partly inside the window.
bool isShown(const QQuickItem *item, const QQuickWindow *window)
{
    // Opacity is not passed on through isVisible, so the loop below checks it on the item and on
    // every ancestor.
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (it->opacity() <= 0.0)
            return false;
    }
    // Scene coordinates are the window's own, so an item scrolled wholly past the window's edges
    // fails this test.
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return scene.intersects(QRectF(0, 0, window->width(), window->height()));
}

void visit(QQuickItem *item, const std::function<void(QQuickItem *)> &each)
{
    // Pre-order depth-first: a parent comes before its children, and "index" in findItem counts
    // matches in this order.
    each(item);
    for (QQuickItem *child : item->childItems())
        visit(child, each);
}

// The text as a reader sees it: list rows break words with invisible zero-width spaces.
QString shownText(const QQuickItem *item)
{
    // An item without a "text" property, or with one of another type, shows no text and so never
    // matches by text.
    const QVariant text = item->property("text");
    if (text.typeId() != QMetaType::QString)
        return {};
    return text.toString().remove(QChar(0x200B));
}

QQuickItem *findItem(const QJsonObject &command, bool required = true)
{
    QQuickWindow *window = mainWindow();
    const QString name = command.value(QStringLiteral("name")).toString();
    const QString text = command.value(QStringLiteral("text")).toString();
    const bool contains = command.value(QStringLiteral("contains")).toBool();
    // Counts down over the matches; a negative index never reaches zero, so no item is found.
    int index = command.value(QStringLiteral("index")).toInt(0);
    if (name.isEmpty() && text.isEmpty())
        throw CommandError("name an item by \"name\" or \"text\"");
    QQuickItem *found = nullptr;
    // visit cannot stop early, so once `found` is set every later item returns at once.
    visit(window->contentItem(), [&](QQuickItem *item) {
        if (found || !isShown(item, window))
            return;
        if (!name.isEmpty() && item->objectName() != name)
            return;
        if (!text.isEmpty()) {
            const QString shown = shownText(item);
            if (contains ? !shown.contains(text) : shown != text)
                return;
        }
        // Post-decrement: with index 1 the first match turns it to 0 and is skipped, and the
        // second match compares 0 == 0 and is taken.
        if (index-- == 0)
            found = item;
    });
    // With required false ("find") a missing item is an answer rather than an error.
    if (!found && required)
        throw CommandError(QStringLiteral("no shown item %1").arg(name.isEmpty() ? QLatin1Char('"') + text + QLatin1Char('"') : name)
                               .toStdString());
    return found;
}

// The value a command names, among `values`; `what` says what kind of name it is.
template <typename Value>
Value named(const QHash<QString, Value> &values, const QString &name, const char *what)
{
    // Throws a CommandError naming the kind of name and the unknown value, e.g. "unknown key F1".
    const auto value = values.constFind(name);
    if (value == values.constEnd())
        throw CommandError(QStringLiteral("unknown %1 %2").arg(QLatin1String(what), name).toStdString());
    return *value;
}

Qt::Key keyNamed(const QString &name)
{
    // Only these five names are accepted; any other key name is refused by named.
    static const QHash<QString, Qt::Key> keys{{QStringLiteral("Return"), Qt::Key_Return},
                                              {QStringLiteral("Enter"), Qt::Key_Enter},
                                              {QStringLiteral("Escape"), Qt::Key_Escape},
                                              {QStringLiteral("Backspace"), Qt::Key_Backspace},
                                              {QStringLiteral("Tab"), Qt::Key_Tab}};
    return named(keys, name, "key");
}

Qt::ScrollPhase scrollPhaseNamed(const QString &name)
{
    static const QHash<QString, Qt::ScrollPhase> phases{{QStringLiteral("begin"), Qt::ScrollBegin},
                                                        {QStringLiteral("update"), Qt::ScrollUpdate},
                                                        {QStringLiteral("end"), Qt::ScrollEnd}};
    return named(phases, name, "swipe phase");
}

} // namespace

// Returns nullptr both when the variable is unset and when listening fails; in the second case the
// driver is deleted here.
E2eDriver *E2eDriver::startFromEnvironment(QObject *parent)
{
    const QString path = qEnvironmentVariable("NORVO_E2E_SOCKET");
    if (path.isEmpty())
        return nullptr;
    auto *driver = new E2eDriver(parent);
    if (!driver->listen(path)) {
        delete driver;
        return nullptr;
    }
    return driver;
}

// Activation is requested only for the top-level windows that already exist when the driver is
// made.
E2eDriver::E2eDriver(QObject *parent)
    : QObject(parent)
{
    // Typed keys go to the focused item of the active window, as with a user at the keyboard.
    for (QWindow *window : QGuiApplication::topLevelWindows())
        window->requestActivate();
    connect(&m_server, &QLocalServer::newConnection, this, &E2eDriver::accept);
    m_clock.start();
}

bool E2eDriver::listen(const QString &path)
{
    // Removes a leftover socket at the same path, which would otherwise make listen fail.
    QLocalServer::removeServer(path);
    // Limits connections to the user running the program.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(path))
        return true;
    std::fprintf(stderr, "The test driver cannot listen at %s: %s\n", qPrintable(path),
                 qPrintable(m_server.errorString()));
    return false;
}

void E2eDriver::accept()
{
    // One newConnection signal may stand for several pending sockets, so all are taken.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        // The lambda is tied to the socket and goes with it; deleteLater on disconnect frees each
        // socket.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readCommands(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void E2eDriver::readCommands(QLocalSocket *socket)
{
    // Only whole lines are handled; a partial line stays buffered until a later readyRead
    // completes it, and blank lines get no reply.
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine().trimmed();
        if (line.isEmpty())
            continue;
        // One reply per command line, in the order the lines came.
        socket->write(handle(line) + '\n');
        socket->flush();
    }
}

QByteArray E2eDriver::handle(const QByteArray &line)
{
    QJsonObject reply;
    try {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        // Text that does not parse gives a null document, so it is refused with the same message.
        if (!document.isObject())
            throw CommandError("a command is one JSON object per line");
        const QJsonObject command = document.object();
        // A missing "cmd" yields an empty name, which falls through to "unknown command".
        const QString name = command.value(QStringLiteral("cmd")).toString();
        if (name == QLatin1String("find")) {
            const QQuickItem *item = findItem(command, false);
            reply.insert(QStringLiteral("found"), item != nullptr);
            if (item) {
                // The reported rectangle is in window (scene) coordinates, not screen coordinates.
                const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                reply.insert(QStringLiteral("x"), scene.x());
                reply.insert(QStringLiteral("y"), scene.y());
                reply.insert(QStringLiteral("width"), scene.width());
                reply.insert(QStringLiteral("height"), scene.height());
            }
        } else if (name == QLatin1String("click")) {
            QQuickItem *item = findItem(command);
            // The presence of "dx" alone selects the offset; a missing "dy" then reads as 0.
            const QPointF local = command.contains(QStringLiteral("dx"))
                ? QPointF(command.value(QStringLiteral("dx")).toDouble(), command.value(QStringLiteral("dy")).toDouble())
                : QPointF(item->width() / 2, item->height() / 2);
            // The point is rounded to whole pixels before the click.
            QTest::mouseClick(mainWindow(), Qt::LeftButton, Qt::NoModifier, item->mapToScene(local).toPoint());
        } else if (name == QLatin1String("wheel")) {
            // A mouse wheel over the item's centre: "dy" in eighths of a degree (120 is one notch,
            // positive turns away from the user, scrolling up).
            QQuickItem *item = findItem(command);
            QQuickWindow *window = mainWindow();
            const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            // Only an angle delta is given: the pixel delta is empty and there is no scroll phase,
            // as with a mouse wheel.
            QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, command.value(QStringLiteral("dy")).toInt()),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // Views take the wheel's speed from the events' times, as a hand turns it.
            wheel.setTimestamp(ulong(m_clock.elapsed()));
            QGuiApplication::sendEvent(window, &wheel);
        } else if (name == QLatin1String("swipe")) {
            // Two fingers on a touchpad over the item's centre, as the platform reports them: pixel
            // deltas in a begin, update, ..., end sequence. Views move by exactly those pixels.
            QQuickItem *item = findItem(command);
            QQuickWindow *window = mainWindow();
            const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            const QPoint delta(0, command.value(QStringLiteral("dy")).toInt());
            // The same delta serves as pixel and angle delta; an unknown or missing "phase" throws
            // before any event is sent.
            QWheelEvent swipe(at, window->mapToGlobal(at), delta, delta, Qt::NoButton, Qt::NoModifier,
                              scrollPhaseNamed(command.value(QStringLiteral("phase")).toString()), false,
                              Qt::MouseEventSynthesizedBySystem);
            swipe.setTimestamp(ulong(m_clock.elapsed()));
            QGuiApplication::sendEvent(window, &swipe);
        } else if (name == QLatin1String("type")) {
            QQuickWindow *window = mainWindow();
            if (!window->activeFocusItem())
                throw CommandError("no item has the keyboard focus");
            for (const QChar character : command.value(QStringLiteral("text")).toString()) {
                // Upper-casing makes Latin letters match Qt's key codes, e.g. 'a' becomes 0x41,
                // Qt::Key_A, while the event's text stays "a"; characters outside printable ASCII
                // are sent as Qt::Key_unknown with their text only.
                const char16_t code = character.toUpper().unicode();
                const Qt::Key key = code >= 0x20 && code < 0x7f ? Qt::Key(code) : Qt::Key_unknown;
                QTest::sendKeyEvent(QTest::Click, window, key, QString(character), Qt::NoModifier);
            }
        } else if (name == QLatin1String("key")) {
            QTest::keyClick(mainWindow(), keyNamed(command.value(QStringLiteral("key")).toString()));
        } else if (name == QLatin1String("get")) {
            const QQuickItem *item = findItem(command);
            const QByteArray property = command.value(QStringLiteral("property")).toString().toUtf8();
            // A property the item does not have reads as an invalid QVariant, which becomes a JSON
            // null.
            reply.insert(QStringLiteral("value"), QJsonValue::fromVariant(item->property(property.constData())));
        } else if (name == QLatin1String("set")) {
            QQuickItem *item = findItem(command);
            const QByteArray property = command.value(QStringLiteral("property")).toString().toUtf8();
            // setProperty returns false when the name is not a declared property or the value
            // cannot be converted to its type.
            if (!item->setProperty(property.constData(), command.value(QStringLiteral("value")).toVariant()))
                throw CommandError("the property cannot be set");
        } else if (name == QLatin1String("rows")) {
            const QQuickItem *item = findItem(command);
            // The "model" property must hold a QAbstractItemModel object; a plain array or number
            // model is refused below.
            const auto *model = qobject_cast<QAbstractItemModel *>(item->property("model").value<QObject *>());
            if (!model)
                throw CommandError("the item has no list model");
            const QByteArray role = command.value(QStringLiteral("role")).toString().toUtf8();
            // roleNames maps role ids to names, so key() looks the name up in reverse and gives -1
            // when absent.
            const int roleId = model->roleNames().key(role, -1);
            if (roleId < 0)
                throw CommandError("the list model has no such role");
            QJsonArray values;
            // Reads column 0 of the top-level rows only.
            for (int row = 0; row < model->rowCount(); ++row)
                values.append(QJsonValue::fromVariant(model->data(model->index(row, 0), roleId)));
            reply.insert(QStringLiteral("rows"), values);
        } else if (name == QLatin1String("texts")) {
            QQuickWindow *window = mainWindow();
            QJsonArray texts;
            visit(window->contentItem(), [&](QQuickItem *item) {
                // Items with an empty shown text are left out.
                if (isShown(item, window) && !shownText(item).isEmpty())
                    texts.append(shownText(item));
            });
            reply.insert(QStringLiteral("texts"), texts);
        } else if (name == QLatin1String("grab")) {
            const QImage image = mainWindow()->grabWindow();
            // A null image (nothing to grab) and a failed save, e.g. to a missing directory, both
            // refuse the command.
            if (image.isNull() || !image.save(command.value(QStringLiteral("path")).toString(), "PNG"))
                throw CommandError("the window could not be saved as an image");
        } else if (name == QLatin1String("application")) {
            reply.insert(QStringLiteral("desktopFileName"), QGuiApplication::desktopFileName());
            reply.insert(QStringLiteral("applicationName"), QGuiApplication::applicationName());
        } else if (name == QLatin1String("close")) {
            mainWindow()->close();
        } else {
            throw CommandError(QStringLiteral("unknown command %1").arg(name).toStdString());
        }
        // Set only when no branch threw; a thrown error replaces the whole reply in the catch
        // below.
        reply.insert(QStringLiteral("ok"), true);
    } catch (const std::exception &error) {
        reply = QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QString::fromUtf8(error.what())}};
    }
    // Compact JSON holds no line breaks, so each reply stays one line of the protocol.
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}
