#pragma once

#include "PromptInfo.h"

#include <QList>
#include <nlohmann/json.hpp>

// Reply of /getCommunityPrompts.
struct CommunityPromptInfoModel {
    QList<PromptInfo> promptList; // required: a reply without it is unreadable

    static CommunityPromptInfoModel fromJson(const nlohmann::json &json); // throws ModelReadError
};
