#pragma once

#include "core/LoginManager.h"
#include "network/models/UserInfoModel.h"
#include "shell/HomePageState.h"

#include <QObject>
#include <QQuickItem>
#include <QVariantMap>

// What scenes need beyond the app's own QML types: a signed-in sample user, and choosing a tab of
// the tabbed home once it is shown.
class GallerySession : public QObject {
    Q_OBJECT
public:
    // Signs in a sample user from a map of UserInfoModel fields (plus "userId").
    Q_INVOKABLE void signIn(const QVariantMap &user)
    {
        const QString userId = user.value(QStringLiteral("userId"), QStringLiteral("gallery-user")).toString();
        LoginManager::instance().saveUserId(userId);
        LoginManager::instance().saveToken(userId);
        UserInfoModel info;
        info.userName = user.value(QStringLiteral("userName")).toString();
        info.netEmail = user.value(QStringLiteral("netEmail")).toString();
        info.leftToken = user.value(QStringLiteral("leftToken")).toString();
        info.userBindAppKey = user.value(QStringLiteral("userBindAppKey")).toString();
        info.tokenUseType = user.value(QStringLiteral("tokenUseType")).toString();
        LoginManager::instance().saveUser(info);
    }

    // Back to no user (between two renders).
    static void signOut()
    {
        LoginManager::instance().clear();
        LoginManager::instance().saveUserId(QString());
        LoginManager::instance().saveToken(QString());
    }

    // Shows tab `index` in every tabbed home under `root`.
    Q_INVOKABLE void showTab(QQuickItem *root, int index)
    {
        if (!root)
            return;
        for (HomePageState *home : root->findChildren<HomePageState *>())
            home->changeTabBar(index);
        for (QQuickItem *child : root->childItems())
            showTab(child, index);
    }
};
