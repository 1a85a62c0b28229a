#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One content record of a streamed reply, as the service relays it and as the OpenAI API sends
// it. fromJson throws ModelReadError when the record cannot be read.
struct StreamChoicesDetail {
    std::optional<QString> content; // the text fragment
    static StreamChoicesDetail fromJson(const nlohmann::json &json);
};

struct StreamChoices {
    StreamChoicesDetail delta;
    static StreamChoices fromJson(const nlohmann::json &json);
};

struct NorvoStreamMessage {
    QList<StreamChoices> choices;

    static NorvoStreamMessage fromJson(const nlohmann::json &json);
    // The "content" of the first choice's "delta"; none when there is no choice or no content.
    std::optional<QString> fragment() const;
};

// A control record of the service's stream: the end of the reply, or an error report.
struct NorvoE {
    std::optional<qint64> tokens;
};

struct NorvoD {
    std::optional<QString> msg;
};

struct NorvoStreamMessageWarp {
    std::optional<NorvoE> norvoE;
    std::optional<NorvoD> norvoD;
    static NorvoStreamMessageWarp fromJson(const nlohmann::json &json);
};
