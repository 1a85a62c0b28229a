#pragma once

#include "FuzzCheck.h"
#include "network/ServiceStreamDecoder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <cstdint>

// What a streamed reply told the controller, in a form that can be compared: the text of the
// fragments and how it ended.
struct StreamOutcome {
    QString text;
    int ends = 0;  // done or error events
    bool done = false;
    qint64 tokens = 0;

    bool operator==(const StreamOutcome &) const = default;
};

// Feeds `body` to a fresh `Parser`, cut into the pieces that `cuts` chooses (each byte of `cuts`
// is the length of the next piece, 0 meaning the rest), then finishes it.
//
// The service's stream goes on being read after its end record (later records are handled by the
// same rules, and the controller ignores them); the outcome is what came up to the first end.
// Parsers whose reply stops at its end set `endIsFinal`, and any event after it is a fault.
template<typename Parser>
StreamOutcome runStream(const QByteArray &body, const QByteArray &cuts, bool endIsFinal)
{
    Parser parser;
    StreamOutcome outcome;
    const auto take = [&outcome, endIsFinal](const QList<StreamEvent> &events) {
        for (const StreamEvent &event : events) {
            if (outcome.ends > 0) {
                if (endIsFinal)
                    fuzzInvariantBroken("an event followed the end of the reply");
                if (event.kind == StreamEvent::Kind::fragment && event.fragment.isEmpty())
                    fuzzInvariantBroken("an empty fragment was handed on");
                continue;
            }
            switch (event.kind) {
            case StreamEvent::Kind::fragment:
                if (event.fragment.isEmpty())
                    fuzzInvariantBroken("an empty fragment was handed on");
                outcome.text += event.fragment;
                break;
            case StreamEvent::Kind::done:
                ++outcome.ends;
                outcome.done = true;
                outcome.tokens = event.tokens;
                break;
            case StreamEvent::Kind::error:
                if (!event.error)
                    fuzzInvariantBroken("an error event carries no error");
                ++outcome.ends;
                break;
            }
        }
    };
    qsizetype at = 0;
    for (qsizetype i = 0; at < body.size(); ++i) {
        const int piece = i < cuts.size() ? static_cast<unsigned char>(cuts.at(i)) : 0;
        const qsizetype length = piece == 0 ? body.size() - at : std::min<qsizetype>(piece, body.size() - at);
        take(parser.feed(QByteArrayView(body.constData() + at, length)));
        at += length;
    }
    take(parser.finish());
    if (outcome.ends != 1)
        fuzzInvariantBroken("a finished reply did not end");
    return outcome;
}

// Splits fuzz input into the cut lengths (first byte: how many) and the body.
inline void splitStreamInput(const std::uint8_t *data, std::size_t size, QByteArray &cuts, QByteArray &body)
{
    if (size == 0)
        return;
    const std::size_t cutCount = std::min<std::size_t>(data[0] % 16, size - 1);
    cuts = QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(cutCount));
    body = QByteArray(reinterpret_cast<const char *>(data) + 1 + cutCount, qsizetype(size - 1 - cutCount));
}

// Where the network cuts the body changes nothing about a reply that ends well. (A reply that
// fails part-way may hand on more or less of its text before the failure, depending on the cuts.)
// A body that is not UTF-8 fails in the read that holds the bad bytes, and whatever lay before
// them in that read is not handed on: there the outcome depends on the cuts by design.
template<typename Parser>
void checkCutsChangeNothing(const QByteArray &body, const QByteArray &cuts, bool endIsFinal)
{
    const StreamOutcome whole = runStream<Parser>(body, {}, endIsFinal);
    QStringDecoder strict(QStringDecoder::Utf8);
    const QString decoded = strict.decode(body); // the decoder runs when its result is taken
    if (strict.hasError()) {
        runStream<Parser>(body, cuts, endIsFinal);
        return;
    }
    const auto compare = [&whole](const StreamOutcome &other, const char *what) {
        if ((whole.done || other.done) && !(whole == other))
            fuzzInvariantBroken(what);
    };
    compare(runStream<Parser>(body, cuts, endIsFinal), "the reply read differently when cut into other pieces");
    if (body.size() <= 512)
        compare(runStream<Parser>(body, QByteArray(body.size(), '\1'), endIsFinal), "the reply read differently one byte at a time");
}
