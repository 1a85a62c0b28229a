/*
 * Backs the chat settings and about page with plain data for the view. preferenceRows builds
 * choice rows from DeviceSettings, and choose routes a picked value back by row name to the theme
 * host, the language choice or DeviceSettings; DeviceSettings' changed signal then tells the view
 * to read the rows again. sections lists the about links for the current platform. open accepts
 * only rows from that list and resolves each one to an address, which it opens in the in-app web
 * page or an external opener. close pops this page's route.
 */
#include "ChatSettingPageState.h"

#include "channel/NativeChannel.h"
#include "core/AppSettings.h"
#include "core/DeviceSettings.h"
#include "core/Platform.h"
#include "core/UrlLauncher.h"
#include "event/EventManager.h"
#include "shell/LanguageChoice.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ThemeHost.h"
#include "shell/XRouter.h"

#include <QUrl>
#include <QVariantMap>

namespace {

// The hosted pages' base address joined with a path that starts with "/".
QString hostedPage(const char *path)
{
    QString base = AppSettings::pagesBaseUrl();
    // Trailing slashes are stripped, so a base ending in one or more slashes still joins a "/"
    // path with exactly one slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1String(path);
}

QString mailtoAddress(const QString &mailbox)
{
    // An empty mailbox gives an empty address, which launchUrl then ignores.
    if (mailbox.isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(mailbox);
    // The fully encoded form percent-encodes characters in the mailbox that a mailto URL cannot
    // hold raw.
    return url.toString(QUrl::FullyEncoded);
}

bool isPhone()
{
    const QString os = Platform::instance().operatingSystem();
    return os == QLatin1String("android") || os == QLatin1String("ios");
}

// A choice row: its options' values with the catalogue keys of their labels.
QVariantMap choiceRow(const char *row, const QString &current, const QStringList &values, const QStringList &labels,
                      const QString &hint = {})
{
    QVariantList options;
    // Values and labels are paired by index, so labels must be at least as long as values.
    for (qsizetype i = 0; i < values.size(); ++i)
        options.append(QVariantMap{{QStringLiteral("value"), values.at(i)}, {QStringLiteral("label"), labels.at(i)}});
    return {{QStringLiteral("row"), QLatin1String(row)},
            {QStringLiteral("current"), current},
            {QStringLiteral("hint"), hint},
            {QStringLiteral("options"), options}};
}

} // namespace

ChatSettingPageState::ChatSettingPageState(QObject *parent) : QObject(parent), m_desktopStyle(useDesktopStyle())
{
    // Every settings change, including one made elsewhere, is passed on so that the view reads
    // preferenceRows again.
    connect(&DeviceSettings::instance(), &DeviceSettings::changed, this, &ChatSettingPageState::preferencesChanged);
}

QVariantList ChatSettingPageState::preferenceRows() const
{
    const DeviceSettings &device = DeviceSettings::instance();
    const QString sendKey = device.sendKey();
    // The send-key hint follows the current key: "enter" shows the Enter tip, and any other value
    // shows the Ctrl+Enter tip.
    return {
        choiceRow(themeRow, device.themeChoice(), DeviceSettings::themeChoices(),
                  {QStringLiteral("settingsSystem"), QStringLiteral("settingsThemeLight"), QStringLiteral("settingsThemeDark")}),
        choiceRow(languageRow, device.languageChoice(), DeviceSettings::languageChoices(),
                  {QStringLiteral("settingsSystem"), QStringLiteral("settingsLanguageZh"), QStringLiteral("settingsLanguageEn")}),
        choiceRow(textSizeRow, device.textSize(), DeviceSettings::textSizes(),
                  {QStringLiteral("settingsTextSmall"), QStringLiteral("settingsTextNormal"), QStringLiteral("settingsTextLarge")}),
        choiceRow(sendKeyRow, sendKey, DeviceSettings::sendKeys(),
                  {QStringLiteral("settingsSendEnter"), QStringLiteral("settingsSendCtrlEnter")},
                  sendKey == QLatin1String("enter") ? QStringLiteral("settingsSendEnterTips")
                                                    : QStringLiteral("settingsSendCtrlEnterTips")),
        choiceRow(continueChatRow, device.continueChat(), DeviceSettings::continueChoices(),
                  {QStringLiteral("settingsOff"), QStringLiteral("settingsOn")}, QStringLiteral("settingsContinueChatTips")),
    };
}

bool ChatSettingPageState::choose(const QString &row, const QString &value)
{
    // Each known row returns its setter's own result; an unknown row name changes nothing and
    // returns false.
    if (row == QLatin1String(themeRow))
        return ThemeHost::instance().choose(value);
    if (row == QLatin1String(languageRow))
        return LanguageChoice::choose(value);
    if (row == QLatin1String(textSizeRow))
        return DeviceSettings::instance().setTextSize(value);
    if (row == QLatin1String(sendKeyRow))
        return DeviceSettings::instance().setSendKey(value);
    if (row == QLatin1String(continueChatRow))
        return DeviceSettings::instance().setContinueChat(value);
    return false;
}

QString ChatSettingPageState::version() const
{
    return QString::fromLatin1(AppSettings::appVersion);
}

QList<ChatSettingPageState::Section> ChatSettingPageState::sectionsForPlatform()
{
    QStringList community{QLatin1String(telegramRow)};
    // The second community link is listed only on Android and iOS.
    if (isPhone())
        community.append(QLatin1String(qqRow));
    return {
        {QStringLiteral("aboutSocial"), community},
        {QStringLiteral("aboutSendFeedback"), {QLatin1String(feedbackMailRow)}},
        {QStringLiteral("aboutLegal"), {QLatin1String(termsRow), QLatin1String(privacyRow)}},
    };
}

QVariantList ChatSettingPageState::sections() const
{
    QVariantList list;
    for (const Section &section : sectionsForPlatform())
        list.append(QVariantMap{{QStringLiteral("heading"), section.heading}, {QStringLiteral("rows"), section.rows}});
    return list;
}

QString ChatSettingPageState::addressOf(const QString &row)
{
    if (row == QLatin1String(telegramRow))
        return AppSettings::communityTelegramUrl();
    if (row == QLatin1String(qqRow))
        return AppSettings::communityQqUrl();
    if (row == QLatin1String(feedbackMailRow))
        return mailtoAddress(AppSettings::feedbackMail());
    if (row == QLatin1String(termsRow))
        return hostedPage(termsPath);
    if (row == QLatin1String(privacyRow))
        return hostedPage(privacyPath);
    return {};
}

bool ChatSettingPageState::open(const QString &row)
{
    bool known = false;
    for (const Section &section : sectionsForPlatform())
        known = known || section.rows.contains(row);
    if (!known)
        return false;
    if (row == QLatin1String(termsRow) || row == QLatin1String(privacyRow)) {
        // The legal pages open in the in-app web page on phones, in the system browser elsewhere.
        EventManager::goWebView(addressOf(row), NorvoLocalManager::of().text(row));
        return true;
    }
    // All other rows go through launchUrl, which ignores an empty address, such as one from an
    // empty feedback mailbox.
    launchUrl(addressOf(row));
    return true;
}

bool ChatSettingPageState::close()
{
    // Passes on whatever popRoute reports.
    return XRouter::router().popRoute(m_routeKey);
}

void ChatSettingPageState::launchUrl(const QString &url)
{
    if (url.isEmpty())
        return;
    // Android opens addresses through the native channel; other systems use UrlLauncher.
    if (Platform::instance().operatingSystem() == QLatin1String("android")) {
        NativeChannel::launchUrl(url);
        return;
    }
    // The opener reports no outcome the page could act on: the user sees whether a browser or
    // mail program opened, and the page has nothing to retry.
    UrlLauncher::open(QUrl(url));
}
