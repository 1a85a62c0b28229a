#include "AppMain.h"

#include "MyAppState.h"
#include "WindowSetup.h"
#include "core/Analytics.h"
#include "core/CacheManager.h"
#include "shell/DatabaseNotice.h"
#include "shell/LanguageChoice.h"
#include "shell/ShellSetup.h"

#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QtGlobal>
#include <exception>

void qml_register_types_Norvo();

namespace {

// The application's own engine binding; it adds no behaviour to the standard one.
class NorvoEngine : public QQmlApplicationEngine {
public:
    using QQmlApplicationEngine::QQmlApplicationEngine;
};

QQmlApplicationEngine *theEngine = nullptr;
QStringList theStartupErrors;

void ignoreDiagnostics(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

namespace app {

QQmlApplicationEngine *engine()
{
    return theEngine;
}

QStringList startupErrors()
{
    return theStartupErrors;
}

bool main(const QStringList &arguments)
{
    Q_UNUSED(arguments)
    // Developers keep Qt's diagnostics with NORVO_DEBUG=1.
    if (qEnvironmentVariableIsEmpty("NORVO_DEBUG"))
        qInstallMessageHandler(ignoreDiagnostics);

    theEngine = new NorvoEngine; // lives until the process ends
    QObject::connect(theEngine, &QQmlEngine::warnings, theEngine, [](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors)
            theStartupErrors.append(error.toString());
    });
    WindowSetup::setupWindow(*theEngine);

    try {
        CacheManager::instance().initCache();
    } catch (const std::exception &error) {
        theStartupErrors.append(QString::fromUtf8(error.what()));
        return false;
    }
    // Also told on screen once home shows; said here for whoever started the program from a shell.
    DatabaseNotice::reportToStandardError();

    Analytics::initialiseForPlatform(); // not awaited: a failure has no effect on start-up

    qml_register_types_Norvo();
    MyAppState::resolveLanguageCode();
    QString textsError;
    if (!ShellSetup::loadTexts(&textsError)) {
        theStartupErrors.append(textsError);
        return false;
    }
    LanguageChoice::apply(); // a language the user chose replaces the platform's
    ShellSetup::setStyle();
    ShellSetup::prepareEngine(*theEngine);
    theEngine->addImportPath(QStringLiteral("qrc:/"));
    theEngine->load(QUrl(QStringLiteral("qrc:/Norvo/MyApp.qml")));
    if (theEngine->rootObjects().isEmpty()) {
        theStartupErrors.append(QStringLiteral("The user interface (qrc:/Norvo/MyApp.qml) could not be loaded."));
        return false;
    }
    return true;
}

} // namespace app
