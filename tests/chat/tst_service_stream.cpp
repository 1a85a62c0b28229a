/*
 * Checks ServiceStreamDecoder, which reads the service's reply body: content records made of a
 * marker and a JSON chunk, a control object with the token count, or a control object that reports
 * an error. Each case feeds the decoder one or more pieces, usually calls finish, and describe
 * turns the events into one line each so runs compare as lists. The cases split bodies at every
 * byte and into single bytes, leave unclosed records before good ones, and grow an unfinished
 * record past ReplyLimit::maxBytes. One case hands a multi-megabyte read to StreamDelivery, which
 * must feed the decoder no more than streamParsePortion bytes at a time.
 */
#include "network/NetException.h"
#include "network/ReplyLimit.h"
#include "network/ServiceStreamDecoder.h"
#include "network/StreamDelivery.h"

#include <QTest>

namespace {

// One content record: the marker, then a JSON chunk whose delta content is text, with no separator
// after it; text is pasted in raw, so quotes and backslashes must already be escaped.
QByteArray content(const QByteArray &text)
{
    return "norvo_i:{\"id\":\"c1\",\"model\":null,\"choices\":[{\"delta\":{\"role\":\"assistant\",\"content\":\"" + text
           + "\"},\"index\":0,\"finish_reason\":null}]}";
}

// The closing control object; its count becomes the number on the done event.
QByteArray end(int tokens)
{
    return "{\"norvo_e\":{\"tokens\":" + QByteArray::number(tokens) + "}}";
}

// The events as one line each: "f:<text>", "done:<tokens>", "error:<kind>:<message>".
QStringList describe(const QList<StreamEvent> &events)
{
    QStringList lines;
    for (const StreamEvent &event : events) {
        switch (event.kind) {
        case StreamEvent::Kind::fragment:
            lines << "f:" + event.fragment;
            break;
        case StreamEvent::Kind::done:
            lines << "done:" + QString::number(event.tokens);
            break;
        case StreamEvent::Kind::error:
            try {
                std::rethrow_exception(event.error);
            } catch (const NetException &error) {
                // codeName gives the kind, so code 500 reads internalError; a NetException without
                // a message prints null.
                lines << "error:" + NetException::codeName(error.code()) + ":" + error.message().value_or("null");
            } catch (const ReplyTooLargeError &) {
                lines << "error:tooLarge";
            } catch (const std::exception &) {
                lines << "error:decode";
            }
            break;
        }
    }
    return lines;
}

// With finish false the end-of-body check is left out, to see what the pieces alone produce.
QStringList decodeInPieces(const QList<QByteArray> &pieces, bool finish = true)
{
    ServiceStreamDecoder decoder;
    QList<StreamEvent> events;
    for (const QByteArray &piece : pieces)
        events += decoder.feed(piece);
    if (finish)
        events += decoder.finish();
    return describe(events);
}

} // namespace

class ServiceStreamTest : public QObject {
    Q_OBJECT

private slots:
    void records_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("two content records in one read")
            << content("Hel") + content("lo") + end(57)
            << QStringList{"f:Hel", "f:lo", "done:57"};
        // An empty content gives no fragment, only the done.
        QTest::newRow("empty fragment calls nothing")
            << content("") + end(1) << QStringList{"done:1"};
        // An end object with neither tokens nor an error report fails as unknown, with no message.
        QTest::newRow("end record without tokens and no error report")
            << QByteArray("{\"norvo_e\":{}}") << QStringList{"error:unknown:null"};
        // Code 500 with a message fails the reply with that message; the fragment before it still
        // counts.
        QTest::newRow("error report with a message")
            << content("par") + "{\"norvo_d\":{\"code\":500,\"msg\":\"busy\"}}"
            << QStringList{"f:par", "error:internalError:busy"};
        // An empty msg makes the report count for nothing, so the body ends with no end object and
        // finish reports decode.
        QTest::newRow("error report without a message changes nothing, then the body ends")
            << QByteArray("{\"norvo_d\":{\"code\":500,\"msg\":\"\"}}") << QStringList{"error:decode"};
        // A chunk with no choices, a numeric id with an empty delta, and text that is not JSON
        // each give no fragment and do not stop the reading.
        QTest::newRow("unreadable content pieces are skipped")
            << "norvo_i:{\"choices\":[]}norvo_i:{\"id\":1,\"choices\":[{\"delta\":{}}]}norvo_i:oops" + content("ok")
                   + end(2)
            << QStringList{"f:ok", "done:2"};
        // A JSON array after the marker is not taken as a chunk.
        QTest::newRow("a content piece that is a list of records is skipped")
            << "norvo_i:[{\"choices\":[{\"delta\":{\"content\":\"x\"}}]}]" + content("ok") + end(2)
            << QStringList{"f:ok", "done:2"};
        // The object left open is dropped once the next marker appears, and that record is read.
        QTest::newRow("a content piece that never closes is skipped, the next one is read")
            << "norvo_i:{\"choices\":[{\"delta\":{\"content\":\"lost\"}}]" + content("ok") + end(2)
            << QStringList{"f:ok", "done:2"};
        // An open object does not hide the end object that follows it.
        QTest::newRow("a content piece that never closes does not swallow the end record")
            << content("ok") + "norvo_i:{\"choices\":[{\"delta\":{\"content\":\"lost\"" + end(2)
            << QStringList{"f:ok", "done:2"};
        // tokens given as a string is not a count; the well-formed end object after it gives
        // done:7.
        QTest::newRow("control record of the wrong type is ignored")
            << QByteArray("{\"norvo_e\":{\"tokens\":\"7\"}}") + end(7) << QStringList{"done:7"};
        // Escaped quotes, braces and marker text inside a JSON string neither end the record nor
        // start a new one.
        QTest::newRow("braces and markers inside strings")
            << content("a {\\\"x\\\": \\\"}\\\"} norvo_i: b") + end(3)
            << QStringList{"f:a {\"x\": \"}\"} norvo_i: b", "done:3"};
        // Without an end object, finish reports decode after the fragments.
        QTest::newRow("reply that ends without its end record")
            << content("partial") << QStringList{"f:partial", "error:decode"};
        // The decoder does not stop at the end object: a later content record still yields a
        // fragment.
        QTest::newRow("chunks after the end are still read")
            << end(4) + content("late") << QStringList{"done:4", "f:late"};
    }

    void records()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, events);
        QCOMPARE(decodeInPieces({body}), events);
    }

    // A long record read in many small pieces is read once and comes whole; a record that
    // starts (its marker cut anywhere) after an object that never closed is still seen.
    void longRecordsInSmallPiecesComeWhole()
    {
        const QByteArray longText(200000, 'a');
        // An unclosed record sits between the 200000-byte content and the next good one; 997-byte
        // pieces cut each record many times.
        const QByteArray body = content(longText) + "norvo_i:{\"choices\":[{\"delta\":{\"content\":\"lost\"}}]" + content("next") + end(3);
        QList<QByteArray> pieces;
        for (qsizetype at = 0; at < body.size(); at += 997)
            pieces << body.mid(at, 997);
        QCOMPARE(decodeInPieces(pieces), (QStringList{"f:" + QString::fromLatin1(longText), "f:next", "done:3"}));
        const QByteArray tail = "norvo_i:{\"choices\":[{\"delta\":{\"content\":\"lost\"}}]" + content("next") + end(3);
        // Every split of the tail, cuts inside the marker after the open object included, must
        // still give the next fragment and the end.
        for (qsizetype cut = 1; cut < tail.size(); ++cut)
            QCOMPARE(decodeInPieces({tail.left(cut), tail.mid(cut)}), (QStringList{"f:next", "done:3"}));
    }

    // An unfinished record that grows past the limit of a whole reply ends the reply: it is not
    // kept waiting for.
    void aRecordLongerThanAReplyMayBeIsAnError()
    {
        ServiceStreamDecoder decoder;
        // Leaves a content string open, so every piece extends the same unfinished record.
        QList<StreamEvent> events = decoder.feed("norvo_i:{\"choices\":[{\"delta\":{\"content\":\"");
        const QByteArray piece(64 * 1024, 'x');
        // Feeds 64 KiB pieces until an event appears, bounded just past ReplyLimit::maxBytes so a
        // decoder that never reports ends the loop.
        for (qsizetype fed = 0; fed <= ReplyLimit::maxBytes && events.isEmpty(); fed += piece.size())
            events += decoder.feed(piece);
        QCOMPARE(describe(events), QStringList{"error:tooLarge"});
        // Once too large, the decoder reports nothing more, from feed or from finish.
        QList<StreamEvent> later = decoder.feed(content("more") + end(1));
        later += decoder.finish();
        QCOMPARE(describe(later), QStringList{});
    }

    // Where the network cuts the body must not change what the controller sees.
    void everyCutGivesTheSameEvents()
    {
        const QByteArray body = content("Hel") + content("lo, 世界 ✓") + content("\\n```cpp\\nint x;\\n```")
                                + end(57);
        // The single-read result is the reference: three fragments and the done, four lines.
        const QStringList expected = decodeInPieces({body});
        QCOMPARE(expected.size(), 4);
        for (qsizetype cut = 1; cut < body.size(); ++cut)
            QCOMPARE(decodeInPieces({body.left(cut), body.mid(cut)}), expected);
        // Also fed one byte per piece, which cuts every multibyte character.
        QList<QByteArray> bytes;
        for (char byte : body)
            bytes << QByteArray(1, byte);
        QCOMPARE(decodeInPieces(bytes), expected);
    }

    // A read of megabytes (the window was busy while the network went on) reaches the decoder a
    // portion at a time when handed over whole (the host channel), with records and characters
    // cut between portions: every fragment arrives, in order, and the end.
    void aLargeReadIsParsedAPortionAtATime()
    {
        // Feeds the decoder and notes the largest piece it was given.
        struct NotingDecoder {
            ServiceStreamDecoder decoder;
            qsizetype largest = 0;
            // Same call shape as the decoder's feed, so deliverInPortions can drive it in the
            // decoder's place.
            QList<StreamEvent> feed(QByteArrayView bytes)
            {
                largest = std::max(largest, bytes.size());
                return decoder.feed(bytes);
            }
        } parser;
        QByteArray body;
        QString expected;
        // Adds records until the body passes 3 MiB; each text mixes ASCII with three- and
        // four-byte UTF-8 characters, so portion edges fall inside records and inside characters.
        for (int i = 0; body.size() < 3 * 1024 * 1024; ++i) {
            const QString text = QStringLiteral("Piece %1 of a long reply, 世界 ✓ \U0001F600. ").arg(i);
            body += content(text.toUtf8());
            expected += text;
        }
        body += end(9);
        QString received;
        qint64 tokens = 0;
        // Handlers for fragments, failure and the end, in that order; any failure ends the test at
        // once.
        StreamDelivery delivery({[&](const QString &fragment) { received += fragment; },
                                 [](std::exception_ptr) { QFAIL("the stream failed"); },
                                 [&](qint64 done) { tokens = done; }});
        // The whole body goes in at once; deliverInPortions must split it for the decoder and
        // report success.
        QVERIFY(delivery.deliverInPortions(body, parser));
        // No piece larger than streamParsePortion ever reached the decoder.
        QVERIFY(parser.largest <= streamParsePortion);
        QCOMPARE(received, expected);
        QCOMPARE(tokens, 9);
    }

    void invalidUtf8IsAnError()
    {
        // Bytes that are not UTF-8 in a content record give decode, unlike the OpenAI parser,
        // which drops such a line and goes on.
        QCOMPARE(decodeInPieces({content("ok"), QByteArray("norvo_i:\xff\xfe")}),
                 (QStringList{"f:ok", "error:decode"}));
    }

    void aSplitCharacterIsNotAnErrorUntilTheBodyEnds()
    {
        const QByteArray body = content("世") + end(1);
        // inside is one byte into the character's bytes, so the first piece ends mid-character.
        const qsizetype inside = body.indexOf("\xe4\xb8\x96") + 1;
        // Without finish, a partial character gives no event, and no error either.
        QCOMPARE(decodeInPieces({body.left(inside)}, false), QStringList{});
        // Once the rest is fed, the character comes whole.
        QCOMPARE(decodeInPieces({body.left(inside), body.mid(inside)}), (QStringList{"f:世", "done:1"}));
    }
};

QTEST_GUILESS_MAIN(ServiceStreamTest)
#include "tst_service_stream.moc"
