#pragma once

#include <QString>

// Reply of /getUserInfo. Kept in memory only, by LoginManager.
struct UserInfoModel {
    QString leftToken;
    QString netEmail;
    QString userBindAppKey;
    QString userName;
    QString tokenUseType; // "1" service tokens, "2" own key
};
