#pragma once

#include "ServiceStreamDecoder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Reads the server-sent events of an OpenAI chat-completions reply. The unit is the line, not the
// network read: bytes are kept per exchange and each whole line is handled as soon as it is
// complete (a character split between reads is whole by then). A line that is not valid UTF-8 is
// dropped and the reply goes on.
//  - "data: {…}" gives the record's fragment when it has a non-empty one; unreadable records are
//    skipped;
//  - "data: [DONE]" ends the reply (only as the data of a line, so a reply that mentions [DONE]
//    is not cut off);
//  - a line holding "norvo_error:" (our hosts' failure marker) is an error;
//  - anything else (comments, event names, blank lines) is ignored.
// A line that grows past the limit of one reply without its end ends the reply as
// ReplyTooLargeError.
class OpenAiStreamParser {
public:
    static inline const QString errorMarker = QStringLiteral("norvo_error:");

    QList<StreamEvent> feed(QByteArrayView bytes);
    // The body ended: the last line is handled, and a reply without "[DONE]" is an error.
    QList<StreamEvent> finish();

private:
    void handleLine(QByteArrayView bytes, QList<StreamEvent> &events);

    QByteArray m_pending; // the start of a line whose end has not arrived
    qsizetype m_searched = 0; // how much of m_pending was searched for a line end and the marker
    bool m_ended = false;
};
