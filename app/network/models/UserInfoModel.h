#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// Reply of /getUserInfo. Kept in memory only, by LoginManager.
struct UserInfoModel {
    QString leftToken;
    QString netEmail;
    QString userBindAppKey;
    QString userName;
    QString tokenUseType; // "1" service tokens, "2" own key

    static UserInfoModel fromJson(const nlohmann::json &json); // throws ModelReadError
};
