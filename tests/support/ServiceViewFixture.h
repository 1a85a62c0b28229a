#pragma once

#include "DevServiceProcess.h"
#include "OffscreenQuickWindow.h"
#include "ServiceAccount.h"

#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "core/Platform.h"
#include "core/SessionLaunch.h"
#include "shell/XRouter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// What the offscreen view tests against the development service share: the service (answering at
// once), a documents folder and preferences of their own, a signed-in account, and the
// application's window opened at home. A test class derives from it beside QObject.
class ServiceViewFixture {
protected:
    // Starts the service, points the app at it and at the documents folder, and opens the
    // preferences store there. False, with `error`, when the service did not start.
    bool startService(QString *error)
    {
        if (!documents.isValid()) {
            *error = QStringLiteral("no temporary documents folder");
            return false;
        }
        qputenv("NORVO_DOCUMENTS_DIR", documents.path().toUtf8());
        if (!service.start()) {
            *error = service.errorText();
            return false;
        }
        qputenv("NORVO_SERVICE_URL", service.serviceUrl().toUtf8());
        qputenv("NORVO_OPENAI_URL", service.rootUrl().toUtf8());
        CacheManager::instance().initCache(documents.filePath("preferences.ini"));
        return true;
    }

    // Registers a new account, "<mailbox>.<pid>@example.org" named `name`, signs it in and loads
    // the session as the splash screen does at start (the user's information, the prompts). False
    // when a step of the registration or of the loading failed.
    bool signInNewAccount(const QString &mailbox, const QString &name)
    {
        const QString email = QStringLiteral("%1.%2@example.org").arg(mailbox).arg(QCoreApplication::applicationPid());
        const QString userId = registerAccount(service, email, "secret 1", name);
        if (userId.isEmpty())
            return false;
        LoginManager::instance().saveUserId(userId);
        LoginManager::instance().saveToken(userId);
        auto launched = std::make_shared<bool>(false);
        SessionLaunch::start([launched] { *launched = true; });
        return QTest::qWaitFor([&] { return *launched; }, 20000) && LoginManager::instance().userInfo();
    }

    // A new window of `size` showing the router's stack, rebuilt at home.
    bool openHome(QSize size)
    {
        view.reset();
        XRouter::router().resetForTesting();
        XRouter::router().go(QStringLiteral("home"));
        view = std::make_unique<OffscreenQuickWindow>(size);
        if (!view->load()) {
            qWarning() << view->errorText();
            return false;
        }
        return true;
    }

    void closeView()
    {
        view.reset();
        Platform::instance().resetOverrides();
    }

    DevServiceProcess service { { QStringLiteral("--pace-ms"), QStringLiteral("0") } };
    QTemporaryDir documents;
    std::unique_ptr<OffscreenQuickWindow> view;
};
