/*
 * Answers platform questions from Qt's system information, each first checking an override set by
 * the hooks below; overrides stay until resetOverrides. Brightness is different: it is held in a
 * field, read from the application palette at construction and again whenever the application-wide
 * event filter sees a palette change. setBrightness signals only real changes. The free functions
 * at the end route to the single instance.
 */
#include "Platform.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QSysInfo>
#include <QWindow>
#include <algorithm>
#include <cmath>

Platform &Platform::instance()
{
    static Platform *platform = new Platform; // lives until the process ends
    return *platform;
}

Platform::Platform()
{
    m_brightness = systemBrightness();
    // Through QCoreApplication: in a plain QCoreApplication, qApp would be a bad QGuiApplication cast.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

QString Platform::operatingSystem() const
{
    if (m_operatingSystem)
        return *m_operatingSystem;
    const QString type = QSysInfo::productType();
    if (type == QLatin1String("windows") || type == QLatin1String("android") || type == QLatin1String("ios"))
        return type;
    // Both spellings map to "macos"; any other product type, a Linux distribution name included,
    // falls through to "linux".
    if (type == QLatin1String("macos") || type == QLatin1String("osx"))
        return QStringLiteral("macos");
    return QStringLiteral("linux");
}

QString Platform::operatingSystemVersion() const
{
    const QString version = QSysInfo::productVersion();
    // Qt reports "unknown" when it cannot determine the system version; the kernel version then
    // stands in.
    return version == QLatin1String("unknown") ? QSysInfo::kernelVersion() : version;
}

QStringList Platform::preferredLocales() const
{
    if (m_preferredLocales)
        return *m_preferredLocales;
    QStringList languages = QLocale::system().uiLanguages();
    languages.removeAll(QStringLiteral("C")); // the POSIX locale names no language
    return languages;
}

std::optional<QString> Platform::preferredLocale() const
{
    const QStringList locales = preferredLocales();
    // An overridden empty list gives none here as well.
    if (locales.isEmpty())
        return std::nullopt;
    return locales.first();
}

Platform::Brightness Platform::brightness() const
{
    return m_brightness;
}

QSizeF Platform::windowSize() const
{
    if (m_windowSize)
        return *m_windowSize;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        // Hidden top-level windows are skipped; the first visible one in Qt's list decides.
        if (window->isVisible())
            return window->size(); // QWindow sizes are already logical pixels
    }
    // A default QSizeF is -1 by -1, which useDesktopStyle reads as too small.
    return {};
}

bool Platform::isDesktop() const
{
    const QString os = operatingSystem();
    return os == QLatin1String("windows") || os == QLatin1String("linux") || os == QLatin1String("macos");
}

bool Platform::useDesktopStyle() const
{
    if (isDesktop())
        return true;
    const QSizeF size = windowSize();
    // With no window the shortest side is -1, so the answer is false; a 1024 by 768 window gives
    // 768, so it is true. The NaN check rejects an overridden size with NaN sides.
    const qreal shortest = std::min(size.width(), size.height());
    return !std::isnan(shortest) && shortest > 600;
}

void Platform::overrideOperatingSystem(const QString &name)
{
    m_operatingSystem = name;
}

void Platform::overridePreferredLocale(std::optional<QString> locale)
{
    // nullopt sets an empty-list override rather than clearing it, so preferredLocale then reports
    // none until resetOverrides.
    overridePreferredLocales(locale ? QStringList{*locale} : QStringList());
}

void Platform::overridePreferredLocales(const QStringList &locales)
{
    m_preferredLocales = locales;
}

void Platform::overrideWindowSize(QSizeF size)
{
    m_windowSize = size;
}

void Platform::setBrightness(Brightness brightness)
{
    if (brightness == m_brightness)
        return;
    m_brightness = brightness;
    emit brightnessChanged(brightness);
}

void Platform::resetOverrides()
{
    // Brightness is not reset: it has no override, only the value last set or read from the
    // palette.
    m_operatingSystem.reset();
    m_preferredLocales.reset();
    m_windowSize.reset();
}

bool Platform::eventFilter(QObject *watched, QEvent *event)
{
    // Qt 6.4 has no colour-scheme notification; a system theme switch arrives as a palette change.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        setBrightness(systemBrightness());
    // The base call lets the event carry on; the filter only observes and never consumes it.
    return QObject::eventFilter(watched, event);
}

Platform::Brightness Platform::systemBrightness() const
{
    // Only a GUI application has a palette.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return Brightness::light;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255. A #303030 window background has lightness 48, so it counts as
    // dark.
    return window.lightness() < 128 ? Brightness::dark : Brightness::light;
}

bool isDesktop()
{
    // Both free functions delegate to the single instance, so its overrides apply to them too.
    return Platform::instance().isDesktop();
}

bool useDesktopStyle()
{
    return Platform::instance().useDesktopStyle();
}
