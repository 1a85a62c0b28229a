#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The settings page (route "settingName"): an about page with the application's identity and
// version, the community channels, the feedback address and the legal pages, below the device's
// own choices (theme, language, message text size, send key, continuing a reopened chat). Rows are named by
// their catalogue key; the view shows the key's text and calls open() with the key.
class ChatSettingPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int routeKey MEMBER m_routeKey NOTIFY routeKeyChanged)
    Q_PROPERTY(bool desktopStyle READ desktopStyle CONSTANT)
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    // [{ "heading": catalogue key, "rows": [catalogue key, ...] }, ...] in page order.
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    // The device's choices at the top of the page: [{ "row": catalogue key, "current": value,
    // "hint": catalogue key or "", "options": [{ "value": ..., "label": catalogue key }, ...] }, ...].
    Q_PROPERTY(QVariantList preferenceRows READ preferenceRows NOTIFY preferencesChanged)
public:
    struct Section {
        QString heading;
        QStringList rows;
    };

    static constexpr char telegramRow[] = "aboutSocialTel";
    static constexpr char qqRow[] = "aboutSocialQQ";
    static constexpr char feedbackMailRow[] = "aboutSendFeedbackMail";
    static constexpr char termsRow[] = "chargeTerms";
    static constexpr char privacyRow[] = "chargePrivacyPolicy";

    static constexpr char themeRow[] = "settingsTheme";
    static constexpr char languageRow[] = "settingsLanguage";
    static constexpr char textSizeRow[] = "settingsTextSize";
    static constexpr char sendKeyRow[] = "settingsSendKey";
    static constexpr char continueChatRow[] = "settingsContinueChat";

    static constexpr char termsPath[] = "/policy.txt/terms-norvo.htm";
    static constexpr char privacyPath[] = "/policy.txt/privacy-norvo.htm";

    explicit ChatSettingPageState(QObject *parent = nullptr);

    bool desktopStyle() const { return m_desktopStyle; }
    QString appName() const { return QStringLiteral("Norvo"); }
    QString version() const;
    QVariantList sections() const;
    QVariantList preferenceRows() const;

    // The page's headings and rows on the current platform: the QQ group is offered on phones only.
    static QList<Section> sectionsForPlatform();

    // Runs the row's action. False for a name that is not a row of this page.
    Q_INVOKABLE bool open(const QString &row);
    // Picks `value` in the choice row `row` (theme, language, text size, send key, continue) and applies it
    // at once. False for an unknown row or value.
    Q_INVOKABLE bool choose(const QString &row, const QString &value);
    // Closes the page (its back or close control).
    Q_INVOKABLE bool close();

    // The address a row opens: a community link, a mailto: address or a hosted legal page.
    static QString addressOf(const QString &row);

    // Opens an address outside the application: nothing for an empty address, the host's
    // "launchUrl" on Android, the system's URL opener everywhere else.
    static void launchUrl(const QString &url);

signals:
    void routeKeyChanged();
    void preferencesChanged();

private:
    int m_routeKey = 0;
    bool m_desktopStyle = false;
};
