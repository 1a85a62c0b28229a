#include "FakeNorvoService.h"
#include "chat/ChatPageState.h"
#include "database/ChatDBManager.h"
#include "database/MessageProvider.h"
#include "database/SqliteConnection.h"
#include "database/PromptProvider.h"
#include "shell/NorvoLocalDelegate.h"
#include "shell/NorvoLocalManager.h"
#include "startup/CacheManager.h"
#include "startup/KVMemoryCache.h"
#include "startup/LoginManager.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(FakeReply)

namespace {

const QString uid = QStringLiteral("0b5e7c1a-6d7e-4f4e-9a51-3f1c2a9d8e77");

QByteArray content(const QByteArray &text)
{
    return "norvo_i:{\"choices\":[{\"delta\":{\"content\":\"" + text + "\"}}]}";
}

QByteArray endRecord(int tokens)
{
    return "{\"norvo_e\":{\"tokens\":" + QByteArray::number(tokens) + "}}";
}

FakeReply streamReply(const QList<QByteArray> &chunks, std::chrono::milliseconds interval = std::chrono::milliseconds(0))
{
    FakeReply reply;
    reply.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    reply.chunks = chunks;
    reply.chunkInterval = interval;
    return reply;
}

QString text(const char *key)
{
    return NorvoLocalManager::of().text(QString::fromLatin1(key));
}

QStringList storedTexts(const QString &chatId)
{
    QStringList texts;
    MessageProvider store(chatId);
    for (const ChatMessage &message : MessageProvider::messagesOf(store.latestMessage()))
        texts.prepend(message.text); // oldest first
    return texts;
}

QStringList shownTexts(ChatPageState &state)
{
    QStringList texts;
    for (const ChatMessage &message : state.messages()->messages())
        texts.prepend(message.text); // oldest first
    return texts;
}

QStringList contextContents(const ChatPageState &state)
{
    QStringList contents;
    for (const NorvoMessage &message : state.context().messages())
        contents << message.role + ":" + message.content;
    return contents;
}

} // namespace

class ChatSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        CacheManager::instance().initCache(m_home.filePath("preferences.ini"));
        QVERIFY(NorvoLocalDelegate::delegate().load("en"));
        qputenv("NORVO_SERVICE_URL", m_service.baseUrl().toUtf8());
        LoginManager::instance().saveUserId(uid);
        LoginManager::instance().saveToken(uid);
    }

    void init()
    {
        m_service.clearRequests();
        m_service.setHandler({});
        KVMemoryCache::instance().put(AppConfig{});
        LoginManager::instance().clear();
        m_chatId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    void routeChoice_data()
    {
        QTest::addColumn<QString>("ownKey");
        QTest::addColumn<std::optional<QString>>("useStream");
        QTest::addColumn<bool>("hasConfig");
        QTest::addColumn<ChatRoute>("route");
        QTest::newRow("own key wins over single reply") << "sk-own" << std::optional<QString>("1") << true << ChatRoute::direct;
        QTest::newRow("no configuration") << "" << std::optional<QString>() << false << ChatRoute::streamed;
        QTest::newRow("useStream 0") << "" << std::optional<QString>("0") << true << ChatRoute::streamed;
        QTest::newRow("useStream absent") << "" << std::optional<QString>() << true << ChatRoute::streamed;
        QTest::newRow("useStream 1") << "" << std::optional<QString>("1") << true << ChatRoute::singleReply;
    }

    void routeChoice()
    {
        QFETCH(QString, ownKey);
        QFETCH(std::optional<QString>, useStream);
        QFETCH(bool, hasConfig);
        QFETCH(ChatRoute, route);
        const std::optional<AppConfig> config = hasConfig ? std::optional<AppConfig>(AppConfig{useStream}) : std::nullopt;
        QCOMPARE(chooseChatRoute(ownKey, config), route);
    }

    void newChatWelcomesAndStoresTheWelcome()
    {
        auto state = openChat();
        QCOMPARE(shownTexts(*state), QStringList{text("welcomeMessage")});
        QCOMPARE(storedTexts(m_chatId), QStringList{text("welcomeMessage")});
        QCOMPARE(state->context().messages().size(), 0);
    }

    void promptDescriptionWelcomesAndPromptIsTheSystemEntry()
    {
        PromptInfo prompt;
        prompt.promptId = "p-42";
        prompt.promptTitle = "Translator";
        prompt.promptDesc = "I translate between Chinese and English.";
        prompt.promptContent = "You are a careful translator.";
        prompt.type = "1";
        PromptProvider().syncPromptList2Db(PromptInfoModel{{prompt}, "mark-1"});

        auto state = openChat({{"promptId", "p-42"}});
        QCOMPARE(shownTexts(*state), QStringList{prompt.promptDesc});
        QCOMPARE(state->promptTitle(), QString("Translator"));
        QCOMPARE(contextContents(*state), QStringList{"system:You are a careful translator."});
    }

    void streamedReplyIsShownStoredAndRemembered()
    {
        m_service.setReply("/stream/chat", streamReply({content("Hel") + content("lo"), content(" there") + endRecord(57)}));
        auto state = openChat({{"maxTokens", "1500"}});
        QAbstractItemModelTester tester(state->messages());

        state->send("  Say hello ");
        QVERIFY(state->sending());
        QTRY_VERIFY(!state->sending());

        QCOMPARE(shownTexts(*state), (QStringList{text("welcomeMessage"), "  Say hello ", "Hello there"}));
        QCOMPARE(state->messages()->newest().tips(), "57 tokens" + text("needContextTips"));
        QCOMPARE(storedTexts(m_chatId), shownTexts(*state));
        QCOMPARE(contextContents(*state), (QStringList{"user:Say hello", "assistant:Hello there"}));
        QVERIFY(!state->retryVisible());
        QCOMPARE(state->lastRoute(), ChatRoute::streamed);

        const QList<ReceivedRequest> sent = m_service.requestsFor("/stream/chat");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("Token").value_or(""), uid.toUtf8());
        QCOMPARE(QString::fromStdString(sent.first().json.dump()),
                 "{\"selectRole\":\"Helper\",\"uid\":\"" + uid
                     + "\",\"messages\":[{\"role\":\"user\",\"content\":\"Say hello\"}],\"maxTokens\":\"1500\"}");
    }

    void emptyStreamedReplyShowsTheEmptyNoticeWithTips()
    {
        m_service.setReply("/stream/chat", streamReply({endRecord(3)}));
        auto state = openChat();
        state->send("Anything?");
        QTRY_VERIFY(!state->sending());
        QCOMPARE(state->messages()->newest().text, text("replyEmptyMessages"));
        QCOMPARE(state->messages()->newest().tips(), "3 tokens" + text("needContextTips"));
        QCOMPARE(contextContents(*state).last(), "assistant:" + text("replyEmptyMessages"));
        QCOMPARE(storedTexts(m_chatId).last(), text("replyEmptyMessages"));
    }

    void errorAfterFragmentsKeepsThePartialReplyAndRetrySendsAgain()
    {
        m_service.setReply("/stream/chat", streamReply({content("a"), content("b"), content("c"),
                                                        "{\"norvo_d\":{\"code\":500,\"msg\":\"busy\"}}"}));
        auto state = openChat();
        state->send("Question");
        QTRY_VERIFY(state->retryVisible());
        QVERIFY(!state->sending());
        QVERIFY(!state->stopVisible());
        QCOMPARE(shownTexts(*state).last(), QString("abc"));
        // The reply ended where it broke off: stored as far as it came, once.
        QCOMPARE(storedTexts(m_chatId), (QStringList{text("welcomeMessage"), "Question", "abc"}));

        m_service.setReply("/stream/chat", streamReply({content("Answer") + endRecord(9)}));
        state->retry();
        QTRY_VERIFY(!state->sending());
        QCOMPARE(shownTexts(*state), (QStringList{text("welcomeMessage"), "Question", "Answer"}));
        QCOMPARE(storedTexts(m_chatId), shownTexts(*state));
        QCOMPARE(contextContents(*state), (QStringList{"user:Question", "assistant:Answer"}));
        const QList<ReceivedRequest> sent = m_service.requestsFor("/stream/chat");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.last().json["messages"].size(), 1u);
    }

    void failures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("shownKeyOrText");
        QTest::newRow("service error record") << streamReply({"{\"norvo_d\":{\"code\":500,\"msg\":\"busy\"}}"}) << "busy";
        QTest::newRow("control record without end or error") << streamReply({"{\"norvo_e\":{}}"}) << "netError";
        QTest::newRow("HTTP 500") << FakeReply::raw(500, "oops") << "netError";
        QTest::newRow("reply ends without its end record") << streamReply({"{\"other\":1}"}) << "netError";
        QTest::newRow("connection closed") << [] {
            FakeReply reply;
            reply.closeWithoutAnswer = true;
            return reply;
        }() << "netError";
    }

    void failures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, shownKeyOrText);
        m_service.setReply("/stream/chat", reply);
        auto state = openChat();
        state->send("Question");
        QTRY_VERIFY(state->retryVisible());
        const QString expected = shownKeyOrText == "netError" ? text("netError") : shownKeyOrText;
        QCOMPARE(state->messages()->newest().text, expected);
        QCOMPARE(storedTexts(m_chatId), (QStringList{text("welcomeMessage"), "Question", expected}));
        QCOMPARE(contextContents(*state), QStringList{"user:Question"});
    }

    void singleReplyRoute()
    {
        KVMemoryCache::instance().put(AppConfig{QString("1")});
        m_service.setReply("chat", FakeReply::ok({{"respContent", "Single answer"}, {"tokens", "12"}, {"reqId", "r1"}}));
        auto state = openChat();
        state->send("Once?");
        QTRY_VERIFY(!state->sending());
        QCOMPARE(state->lastRoute(), ChatRoute::singleReply);
        QCOMPARE(state->messages()->newest().text, QString("Single answer"));
        QCOMPARE(state->messages()->newest().tips(), "12 tokens" + text("needContextTips"));
        QCOMPARE(m_service.requestsFor("chat").first().header("Token").value_or(""), uid.toUtf8());
        QCOMPARE(contextContents(*state).last(), QString("assistant:Single answer"));
    }

    void emptySingleReplyShowsANoticeAndRetry()
    {
        KVMemoryCache::instance().put(AppConfig{QString("1")});
        m_service.setReply("chat", FakeReply::ok({{"respContent", ""}}));
        auto state = openChat();
        state->send("Once?");
        QTRY_VERIFY(state->retryVisible());
        QCOMPARE(state->messages()->newest().text, text("replyEmptyMessages"));
        QCOMPARE(contextContents(*state), QStringList{"user:Once?"});
    }

    void singleReplyRefusalShowsTheServiceMessage()
    {
        KVMemoryCache::instance().put(AppConfig{QString("1")});
        m_service.setReply("chat", FakeReply::refusal(500, QString("Quota used up")));
        auto state = openChat();
        state->send("Once?");
        QTRY_VERIFY(state->retryVisible());
        QCOMPARE(state->messages()->newest().text, QString("Quota used up"));
    }

    void pagesOfTwenty()
    {
        {
            MessageProvider store(m_chatId);
            MessageBuilder builder("Helper");
            for (int i = 0; i < 45; ++i)
                store.insertMessage(builder.questionMsg(QString::number(i)), QString());
        }
        auto state = openChat();
        QAbstractItemModelTester tester(state->messages());
        QCOMPARE(state->messages()->rowCount(), 20);
        QCOMPARE(state->messages()->newest().text, QString("44"));
        state->loadMoreMessages();
        QCOMPARE(state->messages()->rowCount(), 40);
        state->loadMoreMessages();
        QCOMPARE(state->messages()->rowCount(), 45);
        QCOMPARE(state->messages()->messages().last().text, QString("0"));
        QVERIFY(!state->noMoreHistory());
        state->loadMoreMessages();
        QVERIFY(state->noMoreHistory());
        QCOMPARE(state->messages()->rowCount(), 45);
    }

    // A stored message whose "status" this version does not know is shown as a normal message,
    // and the rest of the chat (the welcome message included) with it.
    void aMessageWithAnUnknownStatusIsShown()
    {
        {
            MessageProvider store(m_chatId);
            MessageBuilder builder("Helper");
            store.insertMessage(builder.agentReplyMsg(QString(), "Welcome"), QString());
            store.insertMessage(builder.questionMsg("first"), QString());
        }
        CacheManager::instance().db()->connection().execute(
            "INSERT INTO chat_detail (uuid, msg, msg_id, msg_type) VALUES (?1, ?2, 'm-later', 'text')",
            {m_chatId, QStringLiteral(R"({"author":{"id":"111","role":"user"},"createdAt":1,"id":"m-later",)"
                                      R"("type":"text","text":"from a later version","status":"delivering"})")});
        auto state = openChat();
        QCOMPARE(shownTexts(*state), (QStringList{"Welcome", "first", "from a later version"}));
        QVERIFY(!state->messages()->newest().status.has_value());
    }

    void leavingMidReplyStoresTheShownText()
    {
        m_service.setReply("/stream/chat", streamReply({content("Partial reply"), content(" never seen") + endRecord(1)},
                                                       std::chrono::milliseconds(5000)));
        auto state = openChat();
        state->send("Long question");
        QVERIFY(state->stopVisible()); // offered while the first word is awaited
        QTRY_VERIFY(!state->thinking()); // the first fragment is shown
        state.reset();
        QCOMPARE(storedTexts(m_chatId), (QStringList{text("welcomeMessage"), "Long question", "Partial reply"}));
    }

    // Stopped before its first word, the exchange leaves the question as the newest message; retry
    // asks it again and neither drops nor doubles it.
    void stopBeforeTheFirstWordKeepsTheQuestionForRetry()
    {
        FakeReply silent;
        silent.neverAnswer = true;
        m_service.setReply("/stream/chat", silent);
        auto state = openChat();
        state->send("Question");
        QVERIFY(state->thinking());
        QVERIFY(state->stopVisible());
        state->stop();
        QVERIFY(!state->thinking());
        QVERIFY(state->retryVisible());
        QCOMPARE(shownTexts(*state), (QStringList{text("welcomeMessage"), "Question"}));

        m_service.setReply("/stream/chat", streamReply({content("Answer") + endRecord(9)}));
        state->retry();
        QVERIFY(state->thinking());
        QTRY_VERIFY(!state->sending());
        QVERIFY(!state->thinking());
        QCOMPARE(shownTexts(*state), (QStringList{text("welcomeMessage"), "Question", "Answer"}));
        QCOMPARE(storedTexts(m_chatId), (QStringList{text("welcomeMessage"), "Question", "Answer"}));
    }

    // What was stopped is stored once, when stopped: neither a later question, nor its failure,
    // nor leaving stores it again.
    void stopStoresThePartialReplyOnce()
    {
        m_service.setReply("/stream/chat", streamReply({content("Half"), content(" more") + endRecord(1)},
                                                       std::chrono::milliseconds(3000)));
        auto state = openChat();
        state->send("Question");
        QVERIFY(state->stopVisible()); // offered while the first word is awaited
        QTRY_VERIFY(!state->thinking()); // the first fragment is shown
        state->stop();
        QVERIFY(state->retryVisible());
        QVERIFY(!state->sending());
        QCOMPARE(shownTexts(*state).last(), QString("Half"));
        QCOMPARE(storedTexts(m_chatId), (QStringList{text("welcomeMessage"), "Question", "Half"}));

        m_service.setReply("/stream/chat", FakeReply::raw(500, "down"));
        state->send("Next");
        QTRY_VERIFY(state->retryVisible());
        const QString failure = state->messages()->newest().text;
        state.reset();
        QCOMPARE(storedTexts(m_chatId), (QStringList{text("welcomeMessage"), "Question", "Half", "Next", failure}));
    }

    // A reply still arriving after the chat was cleared must not bring anything back.
    void clearingWhileAReplyArrivesStartsAfresh()
    {
        m_service.setReply("/stream/chat",
                           streamReply({content("First"), content(" late"), "{\"norvo_d\":{\"msg\":\"late error\"}}"},
                                       std::chrono::milliseconds(300)));
        auto state = openChat();
        state->send("Question");
        QVERIFY(state->stopVisible()); // offered while the first word is awaited
        QTRY_VERIFY(!state->thinking()); // the first fragment is shown
        state->clearAllMessage();
        QTest::qWait(900);
        QCOMPARE(shownTexts(*state), QStringList{text("welcomeMessage")});
        QVERIFY(!state->retryVisible());
        QVERIFY(!state->sending());
        QCOMPARE(storedTexts(m_chatId), QStringList{text("welcomeMessage")});
        QCOMPARE(state->context().messages().size(), 0);
    }

    void maxTokensSlider_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<QString>("maxTokens");
        QTest::newRow("far left") << 0.0 << "100";
        QTest::newRow("just below the floor") << 0.099 << "100";
        QTest::newRow("floor") << 0.1 << "400";
        QTest::newRow("a quarter") << 0.25 << "1000";
        QTest::newRow("truncated toward zero") << 0.33333 << "1333";
        QTest::newRow("far right") << 1.0 << "4000";
    }

    void maxTokensSlider()
    {
        QFETCH(double, position);
        QFETCH(QString, maxTokens);
        auto state = openChat();
        state->setSliderPosition(position);
        QCOMPARE(state->maxTokens(), maxTokens);
    }

    void shortMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortMsg");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("trimmed, line feeds dropped, carriage returns kept") << "  a\nb\r\nc  " << "ab\rc";
        QTest::newRow("cut at 100") << QString(150, 'x').replace(10, 1, "\n") << QString(100, 'x');
    }

    void shortMessage()
    {
        QFETCH(QString, text);
        QFETCH(QString, shortMsg);
        QCOMPARE(ChatPageState::_buildShortMsg(text), shortMsg);
    }

    void missingChatIdClosesTheScreen()
    {
        ChatPageState state;
        QSignalSpy closed(&state, &ChatPageState::closeRequested);
        state.setParams({{"chatName", "No id"}});
        QCOMPARE(closed.count(), 1);
    }

private:
    std::unique_ptr<ChatPageState> openChat(const QVariantMap &extra = {})
    {
        auto state = std::make_unique<ChatPageState>();
        QVariantMap params{{"uuid", m_chatId}, {"chatName", "Helper"}};
        params.insert(extra);
        state->setParams(params);
        state->start();
        return state;
    }

    QTemporaryDir m_home;
    FakeNorvoService m_service;
    QString m_chatId;
};

QTEST_MAIN(ChatSessionTest)
#include "tst_chat_session.moc"
