/*
 * Checks OpenAiStreamParser, which turns the bytes of an OpenAI-style server-sent-event reply into
 * fragment, done and error events. Each case feeds one fresh parser one or more reads and then
 * usually calls finish. describe flattens the events into short strings, so a whole run compares
 * as one list. The cases split records at every byte, end on the [DONE] line or the host's error
 * marker, skip unreadable or non-UTF-8 lines, and grow an unended line past ReplyLimit::maxBytes.
 * They also check that nothing is reported once the reply has ended.
 */
#include "network/NetException.h"
#include "network/OpenAiStreamParser.h"
#include "network/ReplyLimit.h"

#include <QTest>

namespace {

// Builds one whole chat.completion.chunk data record with content as its delta, ended by the blank
// line that closes an event; content is pasted in raw, so callers escape quotes and backslashes
// themselves, as the \\n in the code-block test does.
QByteArray record(const QByteArray &content)
{
    return "data: {\"id\":\"x\",\"object\":\"chat.completion.chunk\",\"choices\":[{\"delta\":{\"content\":\"" + content
           + "\"},\"index\":0,\"finish_reason\":null}]}\n\n";
}

// The end-of-stream record; the last row of chunks_data shows that anything after it yields no
// event.
const QByteArray done = "data: [DONE]\n\n";

// Maps each event to one string: f:<text>, done, or error:<text>. An error is rethrown to learn
// its type, and the first matching handler wins: a NetException shows its message (null when it
// has none), ReplyTooLargeError shows tooLarge, and any other std::exception shows decode.
QStringList describe(const QList<StreamEvent> &events)
{
    QStringList lines;
    for (const StreamEvent &event : events) {
        if (event.kind == StreamEvent::Kind::fragment) {
            lines << "f:" + event.fragment;
        } else if (event.kind == StreamEvent::Kind::done) {
            lines << "done";
        } else {
            try {
                std::rethrow_exception(event.error);
            } catch (const NetException &error) {
                lines << "error:" + error.message().value_or("null");
            } catch (const ReplyTooLargeError &) {
                lines << "error:tooLarge";
            } catch (const std::exception &) {
                lines << "error:decode";
            }
        }
    }
    return lines;
}

// Runs one fresh parser over the reads in order, then calls finish, so that a reply cut short
// before [DONE] ends with an error event.
QStringList parse(const QList<QByteArray> &pieces)
{
    OpenAiStreamParser parser;
    QList<StreamEvent> events;
    for (const QByteArray &piece : pieces)
        events += parser.feed(piece);
    events += parser.finish();
    return describe(events);
}

} // namespace

class OpenAiStreamTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is a whole body given as a single read, with the described events expected from it.
    void chunks_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("two records in one read") << record("Hel") + record("lo") + done
                                                 << QStringList{"f:Hel", "f:lo", "done"};
        // A delta that carries only a role yields no fragment, not an empty one.
        QTest::newRow("role without content") << "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}\n" + done
                                              << QStringList{"done"};
        // [DONE] is still found with no space after data: and a single newline as the line end.
        QTest::newRow("data line with [DONE]") << QByteArray("data:[DONE]\n") << QStringList{"done"};
        // [DONE] inside a content string is text, not the end of the reply.
        QTest::newRow("a reply that mentions [DONE]") << record("write [DONE] at the end") + done
                                                      << QStringList{"f:write [DONE] at the end", "done"};
        // The error line comes first, so the reply fails with its message and the later [DONE]
        // adds no done event.
        QTest::newRow("error marker wins over [DONE]")
            << QByteArray("norvo_error:401 invalid key\ndata: [DONE]\n") << QStringList{"error:401 invalid key"};
        // Without [DONE], finish adds an error with this message after the fragments already
        // given.
        QTest::newRow("ends without [DONE]") << record("partial") << QStringList{"f:partial", "error:The reply ended before it was complete"};
        // A comment line, another field, broken JSON and a chunk with no choices each give nothing
        // and do not stop the reply.
        QTest::newRow("unreadable records and other lines are skipped")
            << ": keep-alive\nevent: ping\ndata: {oops\ndata: {\"choices\":[]}\n" + record("ok") + done
            << QStringList{"f:ok", "done"};
        // The \r is dropped from the line end, and the last line counts although no newline
        // follows it.
        QTest::newRow("CRLF lines and last line without newline") << QByteArray("data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\r\ndata: [DONE]")
                                                                  << QStringList{"f:a", "done"};
        QTest::newRow("nothing after [DONE] counts") << done + record("late") << QStringList{"done"};
    }

    // The body goes in as one read; parse adds the finish call.
    void chunks()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, events);
        QCOMPARE(parse({body}), events);
    }

    // Splits the body into two reads at every byte, inside the multibyte characters and the
    // escaped \n too, and expects the same events as one read; the JSON \n escapes arrive as real
    // newlines.
    void everyCutGivesTheSameFragments()
    {
        const QByteArray body = record("Hel") + record("lo, 世界") + record("```py\\nprint(1)\\n```") + done;
        const QStringList expected{"f:Hel", "f:lo, 世界", "f:```py\nprint(1)\n```", "done"};
        QCOMPARE(parse({body}), expected);
        for (qsizetype cut = 1; cut < body.size(); ++cut)
            QCOMPARE(parse({body.left(cut), body.mid(cut)}), expected);
    }

    // A line without its end that grows past the limit of a whole reply ends the reply at once;
    // nothing after it is read.
    void aLineLongerThanAReplyMayBeIsAnError()
    {
        OpenAiStreamParser parser;
        // Opens a content string with no line end, so every later piece extends the same
        // unfinished line.
        QList<StreamEvent> events = parser.feed("data: {\"choices\":[{\"delta\":{\"content\":\"");
        const QByteArray piece(16 * 1024, 'x');
        qsizetype fed = 0;
        // Feeds 16 KiB pieces until an event appears, bounded at one piece past
        // ReplyLimit::maxBytes so a parser that never reports ends the loop.
        for (; fed <= ReplyLimit::maxBytes + piece.size() && events.isEmpty(); fed += piece.size())
            events += parser.feed(piece);
        QCOMPARE(describe(events), QStringList{"error:tooLarge"});
        // The error must not come before the line has really reached the limit.
        QVERIFY(fed >= ReplyLimit::maxBytes);
        // After the error, a line end, a whole record, [DONE] and finish all add nothing.
        QList<StreamEvent> later = parser.feed("\n\n" + record("late") + done);
        later += parser.finish();
        QCOMPARE(describe(later), QStringList{});
    }

    // A long line in small reads is searched once and comes whole; the failure marker is found
    // also when a read cuts it.
    void longLinesAndCutMarkersInSmallReads()
    {
        const QByteArray longText(100000, 'b');
        const QByteArray body = record(longText) + done;
        QList<QByteArray> pieces;
        // 1009-byte reads, so the roughly 100100-byte body spans about a hundred reads and the
        // long record crosses almost all of them.
        for (qsizetype at = 0; at < body.size(); at += 1009)
            pieces << body.mid(at, 1009);
        // The fragment comes once and whole, not in read-sized parts.
        QCOMPARE(parse(pieces), (QStringList{"f:" + QString::fromLatin1(longText), "done"}));
        const QByteArray failure = "partial line norvo_error:500 upstream failed";
        // Cuts run from after the first byte up to just before the colon that closes the marker,
        // so every split point inside the marker name is tried.
        for (qsizetype cut = 1; cut <= failure.indexOf(':'); ++cut) { // cuts inside the marker
            OpenAiStreamParser parser;
            QList<StreamEvent> events = parser.feed(failure.left(cut));
            events += parser.feed(failure.mid(cut));
            // The text before the marker on the same line is not part of the message.
            QCOMPARE(describe(events), QStringList{"error:500 upstream failed"});
        }
    }

    // The host's failure marker arrives as a piece of its own, with no line end and no more data.
    void errorMarkerWithoutLineEndFailsAtOnce()
    {
        OpenAiStreamParser parser;
        // No finish call: feed alone must report the failure, since no line end or more data
        // follows.
        QCOMPARE(describe(parser.feed("norvo_error:401 Incorrect API key")), QStringList{"error:401 Incorrect API key"});
    }

    // A line that is not UTF-8 is dropped; the reply goes on, also when the bad bytes come in a
    // read of their own or next to good lines.
    void invalidUtf8LineIsDropped_data()
    {
        // Each row is the list of reads given to parse, one after another.
        QTest::addColumn<QList<QByteArray>>("pieces");
        // The bad bytes arrive as a read of their own between two good reads.
        QTest::newRow("a read of its own") << QList<QByteArray>{record("ok"), QByteArray("data: \xff\xfe\n\n"),
                                                                record(" go on") + done};
        // The bad bytes sit inside one read, between two good records.
        QTest::newRow("inside one read") << QList<QByteArray>{record("ok") + "data: {\"x\":\"\xc3\x28\"}\n\n"
                                                              + record(" go on") + done};
    }
    void invalidUtf8LineIsDropped()
    {
        QFETCH(QList<QByteArray>, pieces);
        // Both good fragments come through and the reply still ends with done.
        QCOMPARE(parse(pieces), (QStringList{"f:ok", "f: go on", "done"}));
    }
};

QTEST_GUILESS_MAIN(OpenAiStreamTest)
#include "tst_openai_stream.moc"
