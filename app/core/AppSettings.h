#pragma once

#include <QByteArray>
#include <QString>

// Build settings, with the run-time overrides that point the app at a development service.
namespace AppSettings {

QString serviceBaseUrl();  // NORVO_SERVICE_URL overrides; ends with the /norvo/ prefix
QString openAiBaseUrl();   // NORVO_OPENAI_URL overrides
QString pagesBaseUrl();    // NORVO_PAGES_URL overrides
QByteArray requestKey();   // RC4 key text (78 characters)
QByteArray replyKey();     // SM4 key as 32 hexadecimal digits
QString analyticsAndroidKey();
QString analyticsIosKey();
QString communityQqUrl();
QString communityDiscordUrl();
QString communityTelegramUrl();
QString feedbackMail();
QString appStoreReviewUrl();

// The application version the service sees.
inline constexpr char appVersion[] = "1.4.0";

} // namespace AppSettings
