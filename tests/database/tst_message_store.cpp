#include "DatabaseFixture.h"

#include "database/ChatDBManager.h"
#include "database/DatabaseError.h"
#include "database/LargeMessageWrite.h"
#include "database/MessageProvider.h"
#include "database/StoreDatabase.h"
#include "database/UnsavedMessages.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

ChatMessage textMessage(const QString &id, const QString &text)
{
    ChatMessage message;
    message.author.id = QStringLiteral("111");
    message.author.role = QStringLiteral("user");
    message.createdAt = 1700000000123;
    message.id = id;
    message.text = text;
    return message;
}

// A text long enough to be written on a thread of its own, with `word` in its middle.
QString largeText(const QString &word)
{
    const QString half = QStringLiteral("A line of a very long reply.\n").repeated(LargeMessageWrite::minTextLength / 50 + 1);
    return half + word + QLatin1Char('\n') + half;
}

QString storedOrder(const DatabaseFixture &fixture)
{
    return fixture.sqlValue("SELECT group_concat(msg_id, ' ') FROM (SELECT msg_id FROM chat_detail ORDER BY id)");
}

void addChatRow(const QString &chatId)
{
    ChatConversationCompanion row;
    row.chatId = chatId;
    row.userId = QStringLiteral("user-1");
    row.lastShortMsg = QStringLiteral("before");
    CacheManager::instance().db()->chatConversation().insert(row);
}

} // namespace

class MessageStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        UnsavedMessages::instance().clearForTesting();
        m_fixture.reset();
    }

    // A large message is written on a thread of its own. The messages said after it wait behind
    // it, every use of the database finds it stored, the rows keep the order of the conversation,
    // and a search finds its words.
    void aLargeMessageIsStoredInItsPlace()
    {
        UnsavedMessages &unsaved = UnsavedMessages::instance();
        addChatRow("c1");
        const QString large = largeText(QStringLiteral("needlework"));
        QVERIFY(unsaved.store("c1", textMessage("q1", "first question"), "first question"));
        QVERIFY(unsaved.store("c1", textMessage("r1", large), "the long answer"));
        QVERIFY(unsaved.store("c1", textMessage("q2", "second question"), "second question"));

        QCOMPARE(unsaved.waitingIn("c1").size(), std::size_t(2)); // r1 and q2, shown from memory meanwhile
        const std::vector<ChatMessage> newest = MessageProvider::messagesOf(MessageProvider("c1").latestMessage());
        QCOMPARE(newest.size(), std::size_t(3));
        QCOMPARE(newest.at(1).id, QString("r1"));
        QVERIFY(newest.at(1).text == large);
        QCOMPARE(storedOrder(m_fixture), QString("q1 r1 q2"));
        QCOMPARE(unsaved.count(), 0);
        QCOMPARE(unsaved.fault(), UnsavedMessages::Fault::none);
        QCOMPARE(m_fixture.sqlValue("SELECT last_short_msg FROM chat_conversation"), QString("second question"));

        const std::vector<SearchHit> hits = storeDatabase().searchIndex().search(SearchTerms("needlework"), {"user-1"});
        QCOMPARE(hits.size(), std::size_t(1));
        QCOMPARE(hits.front().msgId, QString("r1"));
        // Deleting it afterwards takes it out of the index too.
        QCOMPARE(MessageProvider("c1").removeLastMessageById("r1"), 1);
        QVERIFY(storeDatabase().searchIndex().search(SearchTerms("needlework"), {"user-1"}).empty());
    }

    // Quitting while a large message is written waits for it, then stores what was said after it.
    void quittingStoresTheLargeMessageAndWhatWaitsBehindIt()
    {
        UnsavedMessages &unsaved = UnsavedMessages::instance();
        QVERIFY(unsaved.store("c1", textMessage("r1", largeText(QStringLiteral("last words")).repeated(20)), {}));
        QVERIFY(unsaved.store("c1", textMessage("q2", "after it"), {}));
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        QCOMPARE(storedOrder(m_fixture), QString("r1 q2"));
        QCOMPARE(unsaved.count(), 0);
    }

    void pagesOfTwentyWalkBackToTheFirstMessage()
    {
        MessageProvider store("c1");
        MessageProvider other("c2");
        for (int i = 0; i < 45; ++i) {
            store.insertMessage(textMessage(QString("m%1").arg(i), QString("text %1").arg(i)), {});
            if (i % 10 == 0)
                other.insertMessage(textMessage(QString("o%1").arg(i), "other"), {});
        }
        QStringList seen;
        QList<int> sizes;
        auto page = store.latestMessage();
        for (;;) {
            sizes << int(page.size());
            for (const ChatMessage &message : MessageProvider::messagesOf(page))
                seen << message.id;
            if (page.empty())
                break;
            page = store.loadMoreMessage(page.back().id);
        }
        QCOMPARE(sizes, (QList<int>{20, 20, 5, 0}));
        QStringList expected;
        for (int i = 44; i >= 0; --i)
            expected << QString("m%1").arg(i);
        QCOMPARE(seen, expected);
        // The cursor of a chat without messages finds nothing either.
        QVERIFY(MessageProvider("empty").loadMoreMessage(1).empty());
    }

    void storedRowHoldsTheMessageJson()
    {
        MessageProvider store("c1");
        const ChatMessage message = textMessage("m1", "hello");
        const qint64 id = store.insertMessage(message, {});
        const auto row = m_fixture.sql(QString("SELECT uuid, msg, msg_id, msg_type, ext FROM chat_detail WHERE id = %1")
                                           .arg(id))
                             .front();
        QCOMPARE(row, (QStringList{"c1",
                                   R"({"author":{"id":"111","role":"user"},"createdAt":1700000000123,"id":"m1",)"
                                   R"("type":"text","text":"hello"})",
                                   "m1", "text", "NULL"}));
        QCOMPARE(MessageProvider::messageOf(store.latestMessage().front()), message);
    }

    // The stored JSON is written byte for byte as the JSON library writes the message (as it was
    // always stored), for any text: quotes, backslashes, every control character, emoji and CJK,
    // lone surrogates, and characters on either side of where a long text is converted a piece
    // at a time; with every other member beside the text, and for a kind without a text.
    void storedJsonIsWrittenAsTheJsonLibraryWritesIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isText");
        QString controls;
        for (char16_t c = 0; c < 0x20; ++c)
            controls += QChar(c);
        controls += QChar(0x7F);
        const QString emoji = QStringLiteral("\U0001F600\U0001F469\u200D\U0001F4BB");
        QTest::newRow("quotes and backslashes") << R"(say "hi" \ path\to\file \" \\ / \u0041)" << true;
        QTest::newRow("control characters") << controls + QStringLiteral("after") << true;
        QTest::newRow("emoji and CJK") << QStringLiteral("中文的回答 ") + emoji + QStringLiteral(" 日本語 한국어 é ß") << true;
        QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + "\n" + QChar(0xDC00) + "x" + QChar(0xDBFF) << true;
        QTest::newRow("empty") << QString() << true;
        for (qsizetype at : {4095, 4096, 4097}) {
            QString text(at, QLatin1Char('a'));
            text += emoji + QStringLiteral("中\"\n") + QString(5000, QChar(0x4E2D)) + QChar(0xD83D);
            QTest::newRow(qPrintable(QStringLiteral("long, emoji at %1").arg(at))) << text << true;
        }
        QTest::newRow("not a text") << QString() << false;
    }
    void storedJsonIsWrittenAsTheJsonLibraryWritesIt()
    {
        QFETCH(QString, text);
        QFETCH(bool, isText);
        ChatMessage replied = textMessage("m0", QStringLiteral("the \"question\"\n"));
        ChatMessage message = textMessage("m1", text);
        message.author.firstName = QStringLiteral("Ä \"name\"");
        message.author.metadata = nlohmann::ordered_json{{"note", "a\tb"}, {"n", 2}};
        message.metadata = nlohmann::ordered_json{{"tips", "12 tokens…"}};
        message.status = ChatMessageStatus::sent;
        message.remoteId = QStringLiteral("r1");
        message.roomId = QStringLiteral("room");
        message.showStatus = false;
        message.updatedAt = 1700000000999;
        message.repliedMessage = std::make_shared<const ChatMessage>(replied);
        message.previewData = nlohmann::ordered_json{{"title", "A \"page\" \u00e9"}, {"link", "https://example.org/?a=1&b=2"}};
        if (!isText) {
            message.type = ChatMessageType::file;
            message.otherMembers = nlohmann::ordered_json{{"name", "report.pdf"}, {"size", 12345}, {"text", "kept"}};
        }
        const std::string libraryJson =
            message.toJsonValue().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        const QByteArray expected(libraryJson.data(), qsizetype(libraryJson.size()));
        QCOMPARE(message.toJson(), expected);

        const qint64 id = MessageProvider("c1").insertMessage(message, {});
        QCOMPARE(m_fixture.sqlValue(QString("SELECT hex(msg) FROM chat_detail WHERE id = %1").arg(id)).toLatin1(),
                 expected.toHex().toUpper());
    }

    void shortMessageUpdatesTheChatListRowFirst_data()
    {
        QTest::addColumn<QString>("shortMsg");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short message") << "new short" << "new short";
        QTest::newRow("empty leaves the row") << "" << "before";
    }
    void shortMessageUpdatesTheChatListRowFirst()
    {
        QFETCH(QString, shortMsg);
        QFETCH(QString, expected);
        addChatRow("c1");
        const QString updateBefore = m_fixture.sqlValue("SELECT updateTime FROM chat_conversation");
        MessageProvider("c1").insertMessage(textMessage("m1", "hello"), shortMsg);
        QCOMPARE(m_fixture.sqlValue("SELECT last_short_msg FROM chat_conversation"), expected);
        const QString updateAfter = m_fixture.sqlValue("SELECT updateTime FROM chat_conversation");
        QCOMPARE(updateAfter == updateBefore, shortMsg.isEmpty());
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM chat_detail"), QString("1"));
    }

    void aMessageOfAnUnknownChatIsStillStored()
    {
        MessageProvider("nowhere").insertMessage(textMessage("m1", "hello"), "short");
        QCOMPARE(MessageProvider("nowhere").latestMessage().size(), std::size_t(1));
    }

    void deletingMessages()
    {
        MessageProvider store("c1");
        MessageProvider other("c2");
        store.insertMessage(textMessage("m1", "a"), {});
        store.insertMessage(textMessage("m2", "b"), {});
        other.insertMessage(textMessage("o1", "c"), {});
        QCOMPARE(store.removeLastMessageById("not-stored"), 0);
        QCOMPARE(store.removeLastMessageById("m2"), 1);
        QCOMPARE(store.latestMessage().front().msgId, std::optional<QString>("m1"));
        QCOMPARE(store.clearAllMessage(), 1);
        QVERIFY(store.latestMessage().empty());
        QCOMPARE(other.latestMessage().size(), std::size_t(1));
    }

    void saveMaxTokensParsesTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("number") << "2000" << "2000";
        QTest::newRow("spaces") << " 300 " << "300";
        QTest::newRow("not a number") << "many" << "";
        QTest::newRow("fraction") << "2.5" << "";
        QTest::newRow("empty") << "" << "";
    }
    void saveMaxTokensParsesTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        addChatRow("c1");
        MessageProvider store("c1");
        if (stored.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, store.saveMaxTokens(text));
            QCOMPARE(m_fixture.sqlValue("SELECT max_tokens FROM chat_conversation"), QString("1000"));
        } else {
            QCOMPARE(store.saveMaxTokens(text), 1);
            QCOMPARE(m_fixture.sqlValue("SELECT max_tokens FROM chat_conversation"), stored);
        }
    }

    void anUnreadableRowIsSkipped_data()
    {
        QTest::addColumn<QString>("msg");
        QTest::newRow("null") << "NULL";
        QTest::newRow("not JSON") << "'{not json'";
        QTest::newRow("a JSON list") << "'[1, 2]'";
        QTest::newRow("author missing") << R"('{"id":"x","type":"text","text":"t"}')";
    }
    void anUnreadableRowIsSkipped()
    {
        QFETCH(QString, msg);
        MessageProvider store("c1");
        store.insertMessage(textMessage("m1", "older"), {});
        m_fixture.sql(QString("INSERT INTO chat_detail (uuid, msg) VALUES ('c1', %1)").arg(msg));
        store.insertMessage(textMessage("m2", "newer"), {});
        const auto page = store.latestMessage();
        QCOMPARE(page.size(), std::size_t(3));
        try {
            MessageProvider::messageOf(page[1]);
            QFAIL("an unreadable message was read");
        } catch (const DatabaseError &error) {
            QVERIFY2(error.message().contains("chat_detail"), qPrintable(error.message()));
        }
        // The page shows every other message, and says in the log which row it left out.
        QLoggingCategory::setFilterRules(QStringLiteral("norvo.db.warning=true"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("message row skipped:.*chat_detail"));
        const std::vector<ChatMessage> shown = MessageProvider::messagesOf(page);
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(shown.size(), std::size_t(2));
        QCOMPARE(shown[0].text, QString("newer"));
        QCOMPARE(shown[1].text, QString("older"));
        // The file is not rewritten to recover.
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM chat_detail"), QString("3"));
    }

    // ---- the stored JSON form --------------------------------------------------------------------

    void agentReplyRoundTripsWithItsTips()
    {
        ChatMessage reply = textMessage("r1", "answer ✓ 回答");
        reply.author = ChatAuthor{"444", QStringLiteral("Ä")};
        reply.metadata = nlohmann::ordered_json{{"tips", "12 tokens"}};
        reply.status = ChatMessageStatus::sent;
        reply.showStatus = true;
        reply.repliedMessage = std::make_shared<const ChatMessage>(textMessage("q1", "question"));
        const QByteArray json = reply.toJson();
        QVERIFY(json.startsWith(R"({"author":{"firstName":"Ä","id":"444"},"createdAt":1700000000123,"id":"r1",)"
                                R"("metadata":{"tips":"12 tokens"},"type":"text","text":"answer ✓ 回答","status":"sent")"));
        const ChatMessageRead read = ChatMessage::fromJson(json);
        QVERIFY2(read, qPrintable(read.error));
        QCOMPARE(*read.message, reply);
        QCOMPARE(read.message->tips(), QString("12 tokens"));
    }

    void otherKindsKeepTheirMembers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("type");
        QTest::newRow("image")
            << QByteArray(R"({"author":{"id":"1"},"id":"i","type":"image","name":"a.png","size":12,"uri":"u"})")
            << "image";
        QTest::newRow("unknown kind") << QByteArray(R"({"author":{"id":"1"},"id":"i","type":"poll","q":1})")
                                      << "unsupported";
        QTest::newRow("no kind") << QByteArray(R"({"author":{"id":"1"},"id":"i"})") << "unsupported";
        QTest::newRow("nulls are absent") << QByteArray(R"({"author":{"id":"1","role":null},"id":"i",)"
                                                        R"("type":"text","text":"t","status":null,"metadata":null})")
                                          << "text";
    }
    void otherKindsKeepTheirMembers()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, type);
        const ChatMessageRead read = ChatMessage::fromJson(json);
        QVERIFY2(read, qPrintable(read.error));
        QCOMPARE(ChatMessage::typeName(read.message->type), type);
        const ChatMessageRead again = ChatMessage::fromJson(read.message->toJson());
        QVERIFY2(again, qPrintable(again.error));
        QCOMPARE(*again.message, *read.message);
        QVERIFY(!read.message->toJson().contains("null"));
        if (type == "image")
            QCOMPARE(read.message->otherMembers.value("size", 0), 12);
    }

    void unreadableJsonIsAnError_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray(R"({"author":{"id":"1"},"id":)");
        QTest::newRow("a string") << QByteArray(R"("text")");
        QTest::newRow("id is a number") << QByteArray(R"({"author":{"id":"1"},"id":5,"type":"text","text":"t"})");
        QTest::newRow("text missing") << QByteArray(R"({"author":{"id":"1"},"id":"i","type":"text"})");
        QTest::newRow("createdAt is text")
            << QByteArray(R"({"author":{"id":"1"},"id":"i","type":"text","text":"t","createdAt":"now"})");
        QTest::newRow("createdAt is a fraction")
            << QByteArray(R"({"author":{"id":"1"},"id":"i","type":"text","text":"t","createdAt":1.5})");
        QTest::newRow("author is a list") << QByteArray(R"({"author":[],"id":"i","type":"text","text":"t"})");
        QTest::newRow("bad UTF-8") << QByteArray("{\"author\":{\"id\":\"1\"},\"id\":\"\xff\"}");
        QByteArray deep = R"({"author":{"id":"1"},"id":"i","previewData":)";
        deep += QByteArray(5000, '[') + QByteArray(5000, ']') + "}";
        QTest::newRow("deep nesting") << deep;
        QByteArray replies;
        for (int i = 0; i < 40; ++i)
            replies += R"({"author":{"id":"1"},"id":"i","repliedMessage":)";
        replies += R"({"author":{"id":"1"},"id":"i"})" + QByteArray(40, '}');
        QTest::newRow("replies within replies") << replies;
    }
    void unreadableJsonIsAnError()
    {
        QFETCH(QByteArray, json);
        const ChatMessageRead read = ChatMessage::fromJson(json);
        QVERIFY(!read);
        QVERIFY(!read.error.isEmpty());
    }

private:
    DatabaseFixture m_fixture;
};

QTEST_GUILESS_MAIN(MessageStoreTest)
#include "tst_message_store.moc"
