#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>

// Cuts the streamed chat reply into whole records. The service writes content records as
// "norvo_i:" followed by a JSON object and control records as a bare JSON object, one after the
// other; where the network splits the body is chance, so the framer keeps the bytes of one
// exchange, decodes UTF-8 across reads and hands on each record as soon as it is complete.
class ServiceStreamFramer {
public:
    struct Record {
        enum class Kind { content, control };
        Kind kind;
        QString json;
    };

    struct Result {
        QList<Record> records;
        bool invalidUtf8 = false; // the bytes are not UTF-8: the exchange cannot go on
        bool partTooLarge = false; // the unfinished record is longer than a whole reply may be
    };

    // How far the JSON object of an unfinished record has been read: a long record is read once,
    // however many reads it takes to arrive.
    struct ScanState {
        qsizetype start = -1; // where the object starts; -1 when none is being read
        qsizetype next = 0;
        int depth = 0;
        bool inString = false;
        bool escaped = false;
    };

    static inline const QString contentMarker = QStringLiteral("norvo_i:");

    // The records completed by these bytes, in order.
    Result feed(QByteArrayView bytes);
    // True when bytes are kept that do not form a whole record yet.
    bool hasPartialRecord() const;

private:
    void takeRecords(QList<Record> &records);
    // Skips text that starts no record, from `pos` up to the next marker or object.
    bool skipNoise(qsizetype &pos);

    QStringDecoder m_decoder{QStringDecoder::Utf8}; // stateful: keeps a character split between reads
    QString m_text;
    ScanState m_scan;
    bool m_failed = false;
};
