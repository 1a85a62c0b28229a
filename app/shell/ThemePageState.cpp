#include "ThemePageState.h"

#include "GlobalMenuBar.h"
#include "ThemeHost.h"
#include "core/Platform.h"
#include "event/AppEvents.h"

#include <QCoreApplication>

namespace {
std::function<void()> &quitHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

ThemePageState::ThemePageState(QObject *parent)
    : QObject(parent)
    // Starts from the mode the theme host shows, which may be a mode kept from an earlier run.
    , m_isDark(ThemeHost::instance().isDark())
{
    const QString os = Platform::instance().operatingSystem();
    m_hasMenu = Platform::instance().isDesktop() && os != QLatin1String("windows");
    m_usesNativeMenuBar = m_hasMenu && platformHasMenuBar(os);
    m_subscription = EventBusUtil::getInstance().on<ThemeEvent>(
        this, [this](const ThemeEvent &event) { onThemeEvent(event.isDark); });
}

QString ThemePageState::themeToggleLabel() const
{
    return m_isDark ? QStringLiteral("Switch Light Theme") : QStringLiteral("Switch Dark Theme");
}

void ThemePageState::toggleTheme()
{
    // The same choice as picking the other theme on the settings page; the host posts the event.
    ThemeHost::instance().choose(m_isDark ? QStringLiteral("light") : QStringLiteral("dark"));
}

void ThemePageState::quit()
{
    if (quitHandler())
        quitHandler()();
    else
        QCoreApplication::quit();
}

void ThemePageState::setQuitHandler(std::function<void()> handler)
{
    quitHandler() = std::move(handler);
}

bool ThemePageState::platformHasMenuBar(const QString &operatingSystem)
{
    if (operatingSystem == QLatin1String("macos"))
        return true;
    if (operatingSystem == QLatin1String("linux"))
        return GlobalMenuBar::isAvailable();
    return false;
}

void ThemePageState::onThemeEvent(bool isDark)
{
    if (isDark != m_isDark) {
        m_isDark = isDark;
        emit isDarkChanged();
    }
    ThemeHost::instance().setMode(isDark ? NorvoTheme::Mode::dark : NorvoTheme::Mode::light);
}
