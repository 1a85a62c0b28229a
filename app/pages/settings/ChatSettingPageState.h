#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The settings page (route "settingName"): an about page with the application's identity and
// version, the community channels, the feedback address and the legal pages. Rows are named by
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

    static constexpr char termsPath[] = "/policy.txt/terms-norvo.htm";
    static constexpr char privacyPath[] = "/policy.txt/privacy-norvo.htm";

    explicit ChatSettingPageState(QObject *parent = nullptr);

    bool desktopStyle() const { return m_desktopStyle; }
    QString appName() const { return QStringLiteral("Norvo"); }
    QString version() const;
    QVariantList sections() const;

    // The page's headings and rows on the current platform: the QQ group is offered on phones only.
    static QList<Section> sectionsForPlatform();

    // Runs the row's action. False for a name that is not a row of this page.
    Q_INVOKABLE bool open(const QString &row);
    // Closes the page (its back or close control).
    Q_INVOKABLE bool close();

    // The address a row opens: a community link, a mailto: address or a hosted legal page.
    static QString addressOf(const QString &row);

    // Opens an address outside the application: nothing for an empty address, the host's
    // "launchUrl" on Android, the system's URL opener everywhere else.
    static void launchUrl(const QString &url);

signals:
    void routeKeyChanged();

private:
    int m_routeKey = 0;
    bool m_desktopStyle = false;
};
