#pragma once

#include "PromptInfo.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

// Reply of /syncPrompts: the prompts changed since the sent mark and the new mark.
struct PromptInfoModel {
    QList<PromptInfo> promptList; // required: a reply without it is unreadable
    QString timestamp;

    static PromptInfoModel fromJson(const nlohmann::json &json); // throws ModelReadError
};
