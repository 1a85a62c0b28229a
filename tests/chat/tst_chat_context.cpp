/*
 * Tests ChatRecord, the bounded list of role/content entries a chat sends as context, and
 * MessageBuilder, which makes the ChatMessage records that are shown and stored. The ChatRecord
 * tests cover the optional system entry, dropping the oldest entry at ChatRecord::limit, trimming,
 * taking entries back by source message id, and the JSON form. The MessageBuilder tests cover the
 * avatar letter, author ids, tips and message ids.
 */
#include "chat/ChatRecord.h"
#include "chat/MessageBuilder.h"

#include <QRegularExpression>

#include <QTest>

// Lets std::optional<QString> serve as a QTest data column.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Builds a record with an optional system prompt followed by user entries q0, q1 and so on. For
// example, recordWith("sys", 19) holds 20 entries.
ChatRecord recordWith(const std::optional<QString> &system, int questions)
{
    ChatRecord record(system);
    for (int i = 0; i < questions; ++i)
        record.addUserMessage(QStringLiteral("q%1").arg(i));
    return record;
}

} // namespace

class ChatContextTest : public QObject {
    Q_OBJECT

private slots:
    void systemEntry_data()
    {
        QTest::addColumn<std::optional<QString>>("prompt");
        QTest::addColumn<int>("entries");
        // Both an absent prompt and an empty one give no system entry, but a single space counts:
        // emptiness decides, not whitespace.
        QTest::newRow("no prompt") << std::optional<QString>() << 0;
        QTest::newRow("empty prompt content") << std::optional<QString>("") << 0;
        QTest::newRow("one space is a prompt") << std::optional<QString>(" ") << 1;
        QTest::newRow("prompt") << std::optional<QString>("Be brief.") << 1;
    }

    void systemEntry()
    {
        QFETCH(std::optional<QString>, prompt);
        QFETCH(int, entries);
        ChatRecord record(prompt);
        QCOMPARE(record.messages().size(), entries);
        if (entries == 1)
            QCOMPARE(record.messages().first(), (NorvoMessage{"system", *prompt}));
    }

    void fullContextDropsTheOldestQuestionButKeepsTheSystemEntry()
    {
        // 19 questions plus the system entry fill the record to 20. One more question drops q0,
        // the oldest entry that is not the system entry, so q1 moves to index 1.
        ChatRecord record = recordWith(QString("sys"), 19);
        QCOMPARE(record.messages().size(), 20);
        record.addUserMessage("newest");
        QCOMPARE(record.messages().size(), 20);
        QCOMPARE(record.messages().at(0).role, QString("system"));
        QCOMPARE(record.messages().at(1).content, QString("q1"));
        QCOMPARE(record.messages().last().content, QString("newest"));
    }

    void fullContextWithoutSystemEntryDropsTheFirstEntry()
    {
        // Without a system entry nothing is protected, so the 21st entry drops q0 at index 0.
        ChatRecord record = recordWith(std::nullopt, 20);
        record.addAssistantMessage("reply");
        QCOMPARE(record.messages().size(), 20);
        QCOMPARE(record.messages().first().content, QString("q1"));
        QCOMPARE(record.messages().last(), (NorvoMessage{"assistant", "reply"}));
    }

    void entriesAreTrimmed()
    {
        ChatRecord record;
        record.addUserMessage("  hello \n");
        QCOMPARE(record.messages().first().content, QString("hello"));
    }

    // Questions and replies are kept as given (a long reply shares the shown message's text) and
    // sent without the whitespace around them; the prompt goes as written.
    void entriesAreSentTrimmedAndThePromptAsWritten()
    {
        ChatRecord record(QString(" sys\n"));
        record.addUserMessage("\tquestion ");
        // Both messages() and messagesJson give the reply without its trailing blank lines, while
        // the system prompt keeps its surrounding whitespace in both.
        record.addAssistantMessage(QString(70000, QLatin1Char('r')) + "\n\n");
        const nlohmann::ordered_json sent = record.messagesJson();
        QCOMPARE(sent.size(), 3u);
        QCOMPARE(sent[0]["content"].get<std::string>(), std::string(" sys\n"));
        QCOMPARE(sent[1]["content"].get<std::string>(), std::string("question"));
        QCOMPARE(sent[2]["content"].get<std::string>(), std::string(70000, 'r'));
        QCOMPARE(record.messages().last(), (NorvoMessage{"assistant", QString(70000, QLatin1Char('r'))}));
        QCOMPARE(record.messages().first(), (NorvoMessage{"system", " sys\n"}));
    }

    void clearKeepsOnlyTheSystemEntry()
    {
        ChatRecord record = recordWith(QString("sys"), 5);
        record.clear();
        QCOMPARE(record.messages().size(), 1);
        QCOMPARE(record.messages().first().role, QString("system"));
    }

    // Editing a question takes back its entry and everything after it; regenerating a reply takes
    // back what follows its question. Entries are found by the message they were made from.
    void takingBackEntries_data()
    {
        QTest::addColumn<bool>("fromTheEntry"); // removeFrom, else removeAfter
        QTest::addColumn<QString>("sourceId");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("left");
        // The fixture's five entries as role:content; each row's expected remainder is a prefix of
        // this list.
        const QStringList all{"system:sys", "user:q1", "assistant:a1", "user:q2", "assistant:a2"};
        QTest::newRow("edit the newest question") << true << "q2" << true << all.mid(0, 3);
        // removeAfter keeps the entry with that id: regenerating after q2 keeps q2 and drops a2.
        QTest::newRow("regenerate the newest reply") << false << "q2" << true << all.mid(0, 4);
        QTest::newRow("from an older entry") << true << "a1" << true << all.mid(0, 2);
        QTest::newRow("after the newest entry") << false << "a2" << true << all;
        QTest::newRow("unknown message") << true << "gone" << false << all;
        // An empty id must match no entry, the system entry included, and removes nothing.
        QTest::newRow("no id never matches the system entry") << true << "" << false << all;
    }

    void takingBackEntries()
    {
        QFETCH(bool, fromTheEntry);
        QFETCH(QString, sourceId);
        QFETCH(bool, found);
        QFETCH(QStringList, left);
        ChatRecord record(QString("sys"));
        // The second argument is the source message id that removeFrom and removeAfter search for.
        record.addUserMessage("q1", "q1");
        record.addAssistantMessage("a1", "a1");
        record.addUserMessage("q2", "q2");
        record.addAssistantMessage("a2", "a2");
        QCOMPARE(fromTheEntry ? record.removeFrom(sourceId) : record.removeAfter(sourceId), found);
        QStringList entries;
        for (const NorvoMessage &message : record.messages())
            entries << message.role + ":" + message.content;
        QCOMPARE(entries, left);
    }

    // An entry dropped for room is no longer found by its message.
    void anEntryDroppedForRoomIsNotFound()
    {
        ChatRecord record;
        record.addUserMessage("first", "first");
        // ChatRecord::limit assistant entries after 'first' push it out of the record. The ids
        // '19' and '18' checked below assume a limit of 20.
        for (int i = 0; i < ChatRecord::limit; ++i)
            record.addAssistantMessage(QString::number(i), QString::number(i));
        QVERIFY(!record.removeFrom("first"));
        QVERIFY(record.removeFrom("19"));
        QCOMPARE(record.messages().size(), ChatRecord::limit - 1);
        QCOMPARE(record.messages().last().content, QString("18"));
    }

    void jsonListsSystemFirstWithRoleAndContentOnly()
    {
        ChatRecord record(QString("sys"));
        record.addUserMessage("hi");
        // Only role and content appear, system first, in insertion order because ordered_json is
        // used.
        QCOMPARE(QString::fromStdString(record.messagesJson().dump()),
                 QString(R"([{"role":"system","content":"sys"},{"role":"user","content":"hi"}])"));
        // toString gives {role,content} with no quotes or spaces.
        QCOMPARE(record.messages().last().toString(), QString("{user,hi}"));
    }

    void avatarLetter_data()
    {
        QTest::addColumn<QString>("chatName");
        QTest::addColumn<QString>("letter");
        // An empty name falls back to X. Otherwise the letter is the first whole character: a
        // combining mark stays with its base letter, and an emoji outside the basic plane keeps
        // both of its UTF-16 halves.
        QTest::newRow("empty name") << "" << "X";
        QTest::newRow("plain") << "Travel" << "T";
        QTest::newRow("precomposed umlaut") << QString::fromUtf8("Ärger") << QString::fromUtf8("Ä");
        QTest::newRow("letter with combining mark") << QString::fromUtf8("A\u0308rger") << QString::fromUtf8("A\u0308");
        QTest::newRow("emoji outside the basic plane") << QString::fromUtf8("😀 fun") << QString::fromUtf8("😀");
        QTest::newRow("Chinese") << QString::fromUtf8("翻译助手") << QString::fromUtf8("翻");
    }

    void avatarLetter()
    {
        QFETCH(QString, chatName);
        QFETCH(QString, letter);
        QCOMPARE(MessageBuilder(chatName).agentRole().firstName.value_or(QString()), letter);
    }

    void recordsCarryAuthorKindIdAndTips()
    {
        const MessageBuilder builder("Writer");
        const ChatMessage question = builder.questionMsg("Hi?");
        const ChatMessage reply = builder.agentReplyMsg("12 tokens", "Hello");
        const ChatMessage error = builder.errorReplyMsg("Network error");

        // Fixed author ids tell a question ('111') from an agent reply ('444'). The reply's tips
        // are the first argument given to agentReplyMsg.
        QCOMPARE(question.author.id, QString("111"));
        QCOMPARE(question.author.role.value_or(QString()), QString("user"));
        QCOMPARE(reply.author.id, QString("444"));
        QCOMPARE(reply.tips(), QString("12 tokens"));
        // An error reply carries no metadata, yet it is still of plain text type.
        QVERIFY(!error.metadata.has_value());
        QCOMPARE(error.type, ChatMessageType::text);

        // Message ids must be version-4 UUIDs in lowercase hex, and each call makes a new one.
        static const QRegularExpression uuidV4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QVERIFY(uuidV4.match(question.id).hasMatch());
        QVERIFY(question.id != reply.id);
        // The builder fills in createdAt; the bound checks that a millisecond time was set rather
        // than left at zero.
        QVERIFY(question.createdAt.value_or(0) > 1700000000000);
    }
};

QTEST_GUILESS_MAIN(ChatContextTest)
#include "tst_chat_context.moc"
