/*
 * Reads each setting from the compiled-in build values. Only the three base URLs can be replaced
 * at run time, through an environment variable.
 */
#include "AppSettings.h"

#include "BuildSettings.h"

namespace {

QString fromEnvironmentOr(const char *variable, const char *buildValue)
{
    const QString value = qEnvironmentVariable(variable);
    // An unset variable and one set to nothing both fall back to the build value, so
    // NORVO_SERVICE_URL= still gives BuildSettings::serviceBaseUrl.
    return value.isEmpty() ? QString::fromUtf8(buildValue) : value;
}

} // namespace

namespace AppSettings {

QString serviceBaseUrl() { return fromEnvironmentOr("NORVO_SERVICE_URL", BuildSettings::serviceBaseUrl); }
QString openAiBaseUrl() { return fromEnvironmentOr("NORVO_OPENAI_URL", BuildSettings::openAiBaseUrl); }
QString pagesBaseUrl() { return fromEnvironmentOr("NORVO_PAGES_URL", BuildSettings::pagesBaseUrl); }
// The two keys come back as raw bytes, while every other value is decoded from UTF-8.
QByteArray requestKey() { return QByteArray(BuildSettings::requestKey); }
QByteArray replyKey() { return QByteArray(BuildSettings::replyKey); }
QString analyticsAndroidKey() { return QString::fromUtf8(BuildSettings::analyticsAndroidKey); }
QString analyticsIosKey() { return QString::fromUtf8(BuildSettings::analyticsIosKey); }
QString communityQqUrl() { return QString::fromUtf8(BuildSettings::communityQqUrl); }
QString communityDiscordUrl() { return QString::fromUtf8(BuildSettings::communityDiscordUrl); }
QString communityTelegramUrl() { return QString::fromUtf8(BuildSettings::communityTelegramUrl); }
QString feedbackMail() { return QString::fromUtf8(BuildSettings::feedbackMail); }
QString appStoreReviewUrl() { return QString::fromUtf8(BuildSettings::appStoreReviewUrl); }

} // namespace AppSettings
