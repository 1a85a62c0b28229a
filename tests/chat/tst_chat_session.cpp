/*
 * Runs ChatPageState end to end. Each test opens a chat with setParams and start, answers its
 * requests with FakeNorvoService replies set per path, and checks three views of the chat that
 * must agree: the shown messages, the stored messages read back through MessageProvider, and the
 * context entries. initTestCase points the documents folder, preferences, texts and service URL at
 * the test's temporary folder and fake service before any chat is opened. init resets the service,
 * configuration, login, continue-chat setting and save dialog, and picks a fresh chat id so tests
 * never share messages.
 */
#include "FakeNorvoService.h"
#include "chat/ChatPageState.h"
#include "chat/MarkdownBlockModel.h"
#include "core/CacheManager.h"
#include "core/DeviceSettings.h"
#include "core/KVMemoryCache.h"
#include "core/LoginManager.h"
#include "database/ChatDBManager.h"
#include "database/MessageProvider.h"
#include "database/PromptProvider.h"
#include "database/SqliteConnection.h"
#include "shell/NorvoLocalDelegate.h"
#include "shell/NorvoLocalManager.h"
#include "shell/SaveFileChoice.h"
#include "shell/ToastUtil.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

// Both types are used as QTest data columns.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(FakeReply)

namespace {

// Saved as both user id and token at start; requests are expected to carry it in the Token header
// and in the uid field.
const QString uid = QStringLiteral("0b5e7c1a-6d7e-4f4e-9a51-3f1c2a9d8e77");

QByteArray content(const QByteArray &text)
{
    // One streamed data record: the norvo_i: prefix, then a choices/delta/content object. `text`
    // is inserted as it is, so it must hold no character that JSON would escape.
    return "norvo_i:{\"choices\":[{\"delta\":{\"content\":\"" + text + "\"}}]}";
}

QByteArray endRecord(int tokens)
{
    // The closing control record with its token count; for example, 57 becomes the '57 tokens'
    // tip.
    return "{\"norvo_e\":{\"tokens\":" + QByteArray::number(tokens) + "}}";
}

// The chunks are handed over in order, chunkInterval apart, so a test can act while a reply is
// still arriving.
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
    // Looks up a text of the loaded 'en' language by key, so the assertions do not hard-code
    // wording.
    return NorvoLocalManager::of().text(QString::fromLatin1(key));
}

QStringList storedTexts(const QString &chatId)
{
    QStringList texts;
    MessageProvider store(chatId);
    // messagesOf walks back from the newest stored message, and prepending reverses that order.
    for (const ChatMessage &message : MessageProvider::messagesOf(store.latestMessage()))
        texts.prepend(message.text); // oldest first
    return texts;
}

QStringList shownTexts(ChatPageState &state)
{
    QStringList texts;
    // The model also lists newest first.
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

// A chat whose reply is fed straight to the controller, fragment by fragment, as the routes do.
class FedChat : public ChatPageState {
public:
    // Every fragment goes to the same ReplyProgress, as one reply's fragments would, and no
    // request is made.
    void feed(const QString &fragment) { handleFragment(m_progress, fragment); }

private:
    std::shared_ptr<ReplyProgress> m_progress = std::make_shared<ReplyProgress>();
};
// The "messages" a request carried, as "role:content".
QStringList sentContext(const ReceivedRequest &request)
{
    QStringList contents;
    // Reads the messages array of the request body; get<std::string> throws if a role or content
    // is not a string.
    for (const auto &entry : request.json["messages"])
        contents << QString::fromStdString(entry["role"].get<std::string>() + ":" + entry["content"].get<std::string>());
    return contents;
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing export never equals the expected
    // text.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The messages stored for a chat: a question, then a reply, and so on, `text` numbered.
void storeExchanges(const QString &chatId, int count)
{
    MessageProvider store(chatId);
    MessageBuilder builder("Helper");
    // All inserts run in one database transaction. Exchange i stores the question Qi and the reply
    // Ai, in that order.
    CacheManager::instance().db()->transaction([&] {
        for (int i = 0; i < count; ++i) {
            store.insertMessage(builder.questionMsg(QString("Q%1").arg(i)), QString());
            store.insertMessage(builder.agentReplyMsg("1 tokens", QString("A%1").arg(i)), QString());
        }
    });
}

// Stores one of the user's own prompts, as a prompt synchronisation with `mark` would.
void storeOwnPrompt(const QString &id, const QString &title, const QString &description, const QString &content,
                    const QString &mark)
{
    PromptInfo prompt;
    prompt.promptId = id;
    prompt.promptTitle = title;
    prompt.promptDesc = description;
    prompt.promptContent = content;
    prompt.type = "1";
    // The prompt list is handed over together with `mark`, through the same synchronisation call.
    PromptProvider().syncPromptList2Db(PromptInfoModel{{prompt}, mark});
}

} // namespace

class ChatSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The chats' database too lives in the test's folder, also when run outside CTest.
        qputenv("NORVO_DOCUMENTS_DIR", m_home.path().toUtf8());
        CacheManager::instance().initCache(m_home.filePath("preferences.ini"));
        // The texts that text() looks up come from the English catalogue, which must load for the
        // key-based comparisons to mean anything.
        QVERIFY(NorvoLocalDelegate::delegate().load("en"));
        // From here on, requests go to the fake service.
        qputenv("NORVO_SERVICE_URL", m_service.baseUrl().toUtf8());
        LoginManager::instance().saveUserId(uid);
        LoginManager::instance().saveToken(uid);
    }

    void init()
    {
        m_service.clearRequests();
        m_service.setHandler({});
        // An empty AppConfig leaves useStream unset, which routeChoice shows selects the streamed
        // route.
        KVMemoryCache::instance().put(AppConfig{});
        LoginManager::instance().clear();
        m_chatId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // With continue-chat off, a reopened chat starts with an empty context unless a test turns
        // it on.
        DeviceSettings::instance().setContinueChat("off");
        // No answerer by default; the export tests install one through answerSaveDialogWith.
        SaveFileChoice::instance().setAnswerer(nullptr);
    }

    void routeChoice_data()
    {
        QTest::addColumn<QString>("ownKey");
        QTest::addColumn<std::optional<QString>>("useStream");
        QTest::addColumn<bool>("hasConfig");
        QTest::addColumn<ChatRoute>("route");
        // An own key picks the direct route before useStream is looked at. Otherwise only a
        // useStream of '1' selects a single reply, and a missing configuration or value means
        // streamed.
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
        // AppConfig{useStream} builds a configuration with only useStream set.
        const std::optional<AppConfig> config = hasConfig ? std::optional<AppConfig>(AppConfig{useStream}) : std::nullopt;
        QCOMPARE(chooseChatRoute(ownKey, config), route);
    }

    void newChatWelcomesAndStoresTheWelcome()
    {
        auto state = openChat();
        // A new chat shows and stores the welcome text, but the welcome never enters the context.
        QCOMPARE(shownTexts(*state), QStringList{text("welcomeMessage")});
        QCOMPARE(storedTexts(m_chatId), QStringList{text("welcomeMessage")});
        QCOMPARE(state->context().messages().size(), 0);
    }

    void promptDescriptionWelcomesAndPromptIsTheSystemEntry()
    {
        storeOwnPrompt("p-42", "Translator", "I translate between Chinese and English.", "You are a careful translator.",
                       "mark-1");

        // promptId picks the stored prompt: its description becomes the welcome shown, and its
        // content becomes the system entry.
        auto state = openChat({{"promptId", "p-42"}});
        QCOMPARE(shownTexts(*state), QStringList{"I translate between Chinese and English."});
        QCOMPARE(state->promptTitle(), QString("Translator"));
        QCOMPARE(contextContents(*state), QStringList{"system:You are a careful translator."});
    }

    void streamedReplyIsShownStoredAndRemembered()
    {
        // The second chunk carries a fragment and the end record together, so records must be
        // split within a chunk.
        m_service.setReply("/stream/chat", streamReply({content("Hel") + content("lo"), content(" there") + endRecord(57)}));
        auto state = openChat({{"maxTokens", "1500"}});
        // QAbstractItemModelTester checks that every model signal the send causes is consistent.
        QAbstractItemModelTester tester(state->messages());

        state->send("  Say hello ");
        QVERIFY(state->sending());
        QTRY_VERIFY(!state->sending());

        // The shown question keeps the spaces the user typed, while the context and the request
        // carry it trimmed.
        QCOMPARE(shownTexts(*state), (QStringList{text("welcomeMessage"), "  Say hello ", "Hello there"}));
        // The tip joins the token count with the needContextTips text.
        QCOMPARE(state->messages()->newest().tips(), "57 tokens" + text("needContextTips"));
        QCOMPARE(storedTexts(m_chatId), shownTexts(*state));
        QCOMPARE(contextContents(*state), (QStringList{"user:Say hello", "assistant:Hello there"}));
        QVERIFY(!state->retryVisible());
        QCOMPARE(state->lastRoute(), ChatRoute::streamed);

        const QList<ReceivedRequest> sent = m_service.requestsFor("/stream/chat");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("Token").value_or(""), uid.toUtf8());
        // Checks the exact body: keys in the order selectRole, uid, messages, maxTokens, with
        // maxTokens passed on as the string from the chat parameters.
        QCOMPARE(QString::fromStdString(sent.first().json.dump()),
                 "{\"selectRole\":\"Helper\",\"uid\":\"" + uid
                     + "\",\"messages\":[{\"role\":\"user\",\"content\":\"Say hello\"}],\"maxTokens\":\"1500\"}");
    }

    void emptyStreamedReplyShowsTheEmptyNoticeWithTips()
    {
        // Only the end record arrives, so the empty-reply notice is shown, stored and entered as
        // the assistant's context entry, with the token tip.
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
        // Three fragments, then an error record with code 500.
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
        // Retry resends the same question: the partial reply is replaced on screen and in the
        // store, and the request carries the question once.
        state->retry();
        QTRY_VERIFY(!state->sending());
        QCOMPARE(shownTexts(*state), (QStringList{text("welcomeMessage"), "Question", "Answer"}));
        QCOMPARE(storedTexts(m_chatId), shownTexts(*state));
        QCOMPARE(contextContents(*state), (QStringList{"user:Question", "assistant:Answer"}));
        const QList<ReceivedRequest> sent = m_service.requestsFor("/stream/chat");
        QCOMPARE(sent.size(), 2);
        // A single message: the partial answer and the first copy of the question are not in the
        // context.
        QCOMPARE(sent.last().json["messages"].size(), 1u);
    }

    // Fragments that keep coming while one refresh takes longer than a frame: the burst costs one
    // refresh once the timer runs, not one refresh per fragment, so the window gets to draw.
    void aBurstOfFragmentsRefreshesOnceWhateverARefreshCosts()
    {
        // FedChat bypasses the network. The fragment timing comes from busy-waits on this thread,
        // which also keep the event loop from running between fragments.
        FedChat chat;
        chat.setParams({{"uuid", m_chatId}, {"chatName", "Helper"}});
        chat.start();
        chat.feed("start");
        GrowingText *shown = chat.messages()->growingNewest();
        QVERIFY(shown);
        int refreshes = 0;
        connect(shown, &GrowingText::grown, this, [&refreshes] {
            ++refreshes;
            QElapsedTimer slowScreen; // a screen that needs longer than a frame for each refresh
            slowScreen.start();
            // Each refresh busy-waits 25 ms, longer than the 16 ms frame used in the interval
            // table.
            while (slowScreen.elapsed() < 25) {
            }
        });
        QString whole = QStringLiteral("start");
        for (int i = 0; i < 30; ++i) {
            const QString fragment = QStringLiteral(" %1").arg(i);
            chat.feed(fragment);
            whole += fragment;
            QElapsedTimer between; // fragments keep coming, more than a frame apart
            between.start();
            while (between.elapsed() < 20) {
            }
        }
        // feed never refreshes synchronously. The 30 fragments, about 600 ms in all, cause a
        // refresh only once the event loop runs, and then only one.
        QCOMPARE(refreshes, 0);
        QTRY_COMPARE(refreshes, 1);
        QCOMPARE(shown->view(), whole);
        QVERIFY(chat.messages()->newest().text.isEmpty()); // the screen reads the growing text
        QCoreApplication::processEvents();
        // A further pass of the event loop brings no second refresh, so nothing was left
        // scheduled.
        QCOMPARE(refreshes, 1);
    }

    // The block model takes in one step of a growing reply a frame: a long reply is refreshed less
    // often, about one step of the block model's cutting per frame, yet a few times a second.
    void aLongReplyIsRefreshedLessOften_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<int>("intervalMs");
        // The expected interval is 16 ms times one plus the number of whole steps, capped at
        // longestRefreshInterval: one step less than newCutPerStep gives 16, one step gives 32,
        // and ten steps give 176.
        constexpr qsizetype step = MarkdownBlockModel::newCutPerStep;
        QTest::newRow("a short reply: every frame") << qsizetype(200) << 16;
        QTest::newRow("just under one step") << step - 1 << 16;
        QTest::newRow("one step") << step << 32;
        QTest::newRow("ten steps") << 10 * step << 176;
        QTest::newRow("a megabyte: a few times a second") << qsizetype(1024 * 1024) << ChatPageState::longestRefreshInterval;
        // 8 MiB is the length one reply may reach, as the next test shows.
        QTest::newRow("at the limit of one reply") << qsizetype(8 * 1024 * 1024) << ChatPageState::longestRefreshInterval;
    }

    void aLongReplyIsRefreshedLessOften()
    {
        QFETCH(qsizetype, length);
        QFETCH(int, intervalMs);
        QCOMPARE(ChatPageState::refreshIntervalFor(length), intervalMs);
    }

    // Past the limit of one reply the exchange ends as an error: the text so far stays shown and
    // stored, a notice says why, and retry is offered.
    void aReplyPastTheLimitEndsWithItsTextKept()
    {
        FedChat chat;
        chat.setParams({{"uuid", m_chatId}, {"chatName", "Helper"}});
        chat.start();
        // Eight fragments of 1 MiB reach the limit exactly without crossing it; one more character
        // crosses it.
        const QString megabyte(1024 * 1024, QLatin1Char('m'));
        for (int i = 0; i < 8; ++i)
            chat.feed(megabyte);
        QVERIFY(!chat.retryVisible());
        chat.feed(QStringLiteral("x"));
        QVERIFY(chat.retryVisible());
        QVERIFY(!chat.stopVisible());
        QVERIFY(!chat.sending());
        const QStringList shown = shownTexts(chat);
        // The welcome, the 8 MiB reply and the too-long notice; there is no question, because the
        // text was fed without a send.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(1), megabyte.repeated(8));
        QCOMPARE(shown.at(2), text("replyTooLong"));
        // Both the kept text and the notice are stored.
        QCOMPARE(storedTexts(m_chatId), shown);
    }

    void failures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("shownKeyOrText");
        // The service's error msg is shown as it is. A control record with neither end nor error,
        // an HTTP error, a stream ending without norvo_e, and a closed connection all show
        // netError instead.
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
        // A failed exchange leaves only the question in the context; the error shown is not part
        // of it.
        QCOMPARE(contextContents(*state), QStringList{"user:Question"});
    }

    void singleReplyRoute()
    {
        // A useStream of '1' selects the single-reply route, answered at the 'chat' path instead
        // of /stream/chat.
        KVMemoryCache::instance().put(AppConfig{QString("1")});
        // The tokens value '12' becomes the '12 tokens' tip.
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
        // An empty respContent counts as a failure: a notice and retry, and no assistant entry in
        // the context.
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
        // A refusal with status 500 shows the service's own message text.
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
            // With 45 stored questions, pages of 20 give 20, then 40, then 45 rows.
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
        // After the short last page the end is not yet known; only a further load that finds
        // nothing sets noMoreHistory.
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
        // Written straight into chat_detail to get a status value that MessageBuilder does not
        // produce.
        CacheManager::instance().db()->connection().execute(
            "INSERT INTO chat_detail (uuid, msg, msg_id, msg_type) VALUES (?1, ?2, 'm-later', 'text')",
            {m_chatId, QStringLiteral(R"({"author":{"id":"111","role":"user"},"createdAt":1,"id":"m-later",)"
                                      R"("type":"text","text":"from a later version","status":"delivering"})")});
        auto state = openChat();
        QCOMPARE(shownTexts(*state), (QStringList{"Welcome", "first", "from a later version"}));
        // The unknown status is dropped on reading, leaving status empty.
        QVERIFY(!state->messages()->newest().status.has_value());
    }

    void leavingMidReplyStoresTheShownText()
    {
        // Chunks 5000 ms apart keep the second chunk from arriving during the test.
        m_service.setReply("/stream/chat", streamReply({content("Partial reply"), content(" never seen") + endRecord(1)},
                                                       std::chrono::milliseconds(5000)));
        auto state = openChat();
        state->send("Long question");
        QVERIFY(state->stopVisible()); // offered while the first word is awaited
        QTRY_VERIFY(!state->thinking()); // the first fragment is shown
        // Destroying the state mid-reply stores what was shown so far and nothing of the pending
        // chunk.
        state.reset();
        QCOMPARE(storedTexts(m_chatId), (QStringList{text("welcomeMessage"), "Long question", "Partial reply"}));
    }

    // Stopped before its first word, the exchange leaves the question as the newest message; retry
    // asks it again and neither drops nor doubles it.
    void stopBeforeTheFirstWordKeepsTheQuestionForRetry()
    {
        FakeReply silent;
        // neverAnswer keeps the request open, so the chat stays thinking until it is stopped.
        silent.neverAnswer = true;
        m_service.setReply("/stream/chat", silent);
        auto state = openChat();
        state->send("Question");
        QVERIFY(state->thinking());
        QVERIFY(state->stopVisible());
        // Stopping before any fragment adds no reply and stores no partial text; the question
        // stays the newest message, which retry relies on.
        state->stop();
        QVERIFY(!state->thinking());
        QVERIFY(state->retryVisible());
        QCOMPARE(shownTexts(*state), (QStringList{text("welcomeMessage"), "Question"}));

        m_service.setReply("/stream/chat", streamReply({content("Answer") + endRecord(9)}));
        state->retry();
        // retry sets thinking again synchronously.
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
        // Chunks 3000 ms apart leave time to stop after 'Half'.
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

        // A following exchange that fails must not write 'Half' to the store again.
        m_service.setReply("/stream/chat", FakeReply::raw(500, "down"));
        state->send("Next");
        QTRY_VERIFY(state->retryVisible());
        const QString failure = state->messages()->newest().text;
        state.reset();
        // Each message appears once: the stopped 'Half' is not written again by the next send, by
        // its failure or by the destruction.
        QCOMPARE(storedTexts(m_chatId), (QStringList{text("welcomeMessage"), "Question", "Half", "Next", failure}));
    }

    // A reply still arriving after the chat was cleared must not bring anything back.
    void clearingWhileAReplyArrivesStartsAfresh()
    {
        // The fragments and the late error come 300 ms apart, and waiting 900 ms lets all of them
        // arrive after the clear.
        m_service.setReply("/stream/chat",
                           streamReply({content("First"), content(" late"), "{\"norvo_d\":{\"msg\":\"late error\"}}"},
                                       std::chrono::milliseconds(300)));
        auto state = openChat();
        state->send("Question");
        QVERIFY(state->stopVisible()); // offered while the first word is awaited
        QTRY_VERIFY(!state->thinking()); // the first fragment is shown
        state->clearAllMessage();
        QTest::qWait(900);
        // Nothing of the old exchange returns: only a fresh welcome is shown and stored, no retry
        // is offered, and the context is empty.
        QCOMPARE(shownTexts(*state), QStringList{text("welcomeMessage")});
        QVERIFY(!state->retryVisible());
        QVERIFY(!state->sending());
        QCOMPARE(storedTexts(m_chatId), QStringList{text("welcomeMessage")});
        QCOMPARE(state->context().messages().size(), 0);
    }

    void copyPutsTheMessageTextOnTheClipboard()
    {
        m_service.setReply("/stream/chat", streamReply({content("**Bold** reply") + endRecord(2)}));
        auto state = openChat();
        state->send("My question");
        QTRY_VERIFY(!state->sending());
        // Copies the text as given, Markdown markers included.
        QVERIFY(state->copyMessage(state->newestQuestionId()));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("My question"));
        QVERIFY(state->copyNewestReply());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("**Bold** reply"));
        QCOMPARE(ToastUtil::instance().text(), text("messageCopied"));
        // An unknown id copies nothing and returns false.
        QVERIFY(!state->copyMessage("no such message"));
    }

    // Edit and resend: the question and everything after it leave the screen, the store and the
    // context; the edited text is sent with the context as it was before that question.
    void anEditedQuestionReplacesItAndEverythingAfterIt()
    {
        m_service.setReply("/stream/chat", streamReply({content("First answer") + endRecord(5)}));
        auto state = openChat();
        state->send("First");
        QTRY_VERIFY(!state->sending());
        m_service.setReply("/stream/chat", streamReply({content("Wrong answer") + endRecord(5)}));
        state->send("Secnd");
        QTRY_VERIFY(!state->sending());

        // Index 3 of the newest-first list is 'First' (after Wrong answer, Secnd and First
        // answer). Only the newest question can be edited, so the older one gives empty text and
        // starts no edit.
        const QString olderQuestion = state->messages()->messages().at(3).id;
        QCOMPARE(state->startEditing(olderQuestion), QString());
        QVERIFY(state->editingMessageId().isEmpty());
        QCOMPARE(state->startEditing(state->newestQuestionId()), QString("Secnd"));
        QCOMPARE(state->editingMessageId(), state->newestQuestionId());

        m_service.setReply("/stream/chat", streamReply({content("Fixed answer") + endRecord(5)}));
        // A send while editingMessageId is set acts as the edit and then ends it.
        state->send("Second");
        QTRY_VERIFY(!state->sending());
        QVERIFY(state->editingMessageId().isEmpty());
        const QStringList expected{text("welcomeMessage"), "First", "First answer", "Second", "Fixed answer"};
        QCOMPARE(shownTexts(*state), expected);
        QCOMPARE(storedTexts(m_chatId), expected);
        QCOMPARE(contextContents(*state), (QStringList{"user:First", "assistant:First answer", "user:Second", "assistant:Fixed answer"}));
        const QList<ReceivedRequest> sent = m_service.requestsFor("/stream/chat");
        QCOMPARE(sent.size(), 3);
        // Three requests: First, Secnd, and the edit.
        QCOMPARE(sentContext(sent.last()), (QStringList{"user:First", "assistant:First answer", "user:Second"}));
    }

    void cancellingAnEditSendsANewQuestion()
    {
        m_service.setReply("/stream/chat", streamReply({content("Answer") + endRecord(5)}));
        auto state = openChat();
        state->send("Question");
        QTRY_VERIFY(!state->sending());
        QVERIFY(!state->startEditing(state->newestQuestionId()).isEmpty());
        // escape cancels an active edit and returns true; with nothing to cancel it returns false.
        QVERIFY(state->escape());
        QVERIFY(state->editingMessageId().isEmpty());
        QVERIFY(!state->escape());
        state->send("Another");
        QTRY_VERIFY(!state->sending());
        // The cancelled edit leaves Question in place, and Another is appended and gets the same
        // configured reply.
        QCOMPARE(shownTexts(*state), (QStringList{text("welcomeMessage"), "Question", "Answer", "Another", "Answer"}));
    }

    void regenerateReplacesTheNewestReply_data()
    {
        QTest::addColumn<bool>("whileArriving");
        QTest::newRow("a complete reply") << false;
        QTest::newRow("a reply still arriving") << true;
    }

    void regenerateReplacesTheNewestReply()
    {
        QFETCH(bool, whileArriving);
        // In the arriving case, chunks 3000 ms apart let regenerate run after the first fragment
        // while the rest is still pending.
        m_service.setReply("/stream/chat", whileArriving ? streamReply({content("Old"), content(" rest") + endRecord(1)},
                                                                       std::chrono::milliseconds(3000))
                                                         : streamReply({content("Old") + endRecord(1)}));
        auto state = openChat();
        QVERIFY(state->newestReplyId().isEmpty()); // the welcome answers no question
        state->send("Question");
        if (whileArriving)
            QTRY_VERIFY(state->stopVisible() && !state->thinking()); // the first fragment is shown
        else
            QTRY_VERIFY(!state->sending());
        // newestReplyId names the newest shown reply, whether or not it is complete.
        QCOMPARE(state->newestReplyId(), state->messages()->newest().id);

        m_service.setReply("/stream/chat", streamReply({content("New") + endRecord(2)}));
        // Regenerating replaces the old reply on screen, in the store and in the context, and
        // sends the context up to and including its question.
        state->regenerate();
        QTRY_VERIFY(!state->sending());
        const QStringList expected{text("welcomeMessage"), "Question", "New"};
        QCOMPARE(shownTexts(*state), expected);
        QCOMPARE(storedTexts(m_chatId), expected);
        QCOMPARE(contextContents(*state), (QStringList{"user:Question", "assistant:New"}));
        const QList<ReceivedRequest> sent = m_service.requestsFor("/stream/chat");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sentContext(sent.last()), QStringList{"user:Question"});
    }

    // Off, a reopened chat starts its context afresh; on, it continues from the newest stored
    // questions and replies, without the welcome and without error records.
    void reopenedChatContext_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("context");
        QTest::newRow("off") << "off" << QStringList{};
        // With continue-chat on, the context is rebuilt from the store without the welcome and the
        // error after Q2, so Q2 stays unanswered.
        QTest::newRow("on") << "on" << QStringList{"user:Q1", "assistant:A1", "user:Q2", "user:Q3", "assistant:A3"};
    }

    void reopenedChatContext()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, context);
        {
            MessageProvider store(m_chatId);
            MessageBuilder builder("Helper");
            store.insertMessage(builder.agentReplyMsg(QString(), "Welcome"), QString());
            store.insertMessage(builder.questionMsg("Q1"), QString());
            store.insertMessage(builder.agentReplyMsg("5 tokens", "A1"), QString());
            store.insertMessage(builder.questionMsg("Q2"), QString());
            store.insertMessage(builder.errorReplyMsg("Network error"), QString());
            store.insertMessage(builder.questionMsg("Q3"), QString());
            store.insertMessage(builder.agentReplyMsg("5 tokens", "A3"), QString());
        }
        QVERIFY(DeviceSettings::instance().setContinueChat(setting));
        auto state = openChat();
        QCOMPARE(contextContents(*state), context);

        m_service.setReply("/stream/chat", streamReply({content("A4") + endRecord(1)}));
        state->send("Q4");
        QTRY_VERIFY(!state->sending());
        // The next request sends the rebuilt context followed by the new question.
        QCOMPARE(sentContext(m_service.requestsFor("/stream/chat").last()), context + QStringList{"user:Q4"});

        // Regenerating works on the entries read back as on those of this screen's life.
        m_service.setReply("/stream/chat", streamReply({content("A4 again") + endRecord(1)}));
        state->regenerate();
        QTRY_VERIFY(!state->sending());
        // Regenerating A4 sends the same context again, which shows that Q4's entry was found by
        // its stored message.
        QCOMPARE(sentContext(m_service.requestsFor("/stream/chat").last()), context + QStringList{"user:Q4"});
    }

    void reopenedChatContinuesWithTheNewestTwentyEntries()
    {
        // 30 exchanges make 60 entries; with a limit of 20 only the newest ten exchanges, Q20 to
        // A29, are kept.
        storeExchanges(m_chatId, 30);
        QVERIFY(DeviceSettings::instance().setContinueChat("on"));
        auto state = openChat();
        const QStringList context = contextContents(*state);
        QCOMPARE(context.size(), ChatRecord::limit);
        QCOMPARE(context.first(), QString("user:Q20"));
        QCOMPARE(context.last(), QString("assistant:A29"));
    }

    // A question from before the chat was reopened is sent again on its own.
    void regeneratingAReplyFromBeforeReopeningSendsItsQuestion()
    {
        // Continue-chat is off, so the context starts empty, yet regenerate still finds the newest
        // reply A1 and sends Q1 alone.
        storeExchanges(m_chatId, 2);
        auto state = openChat();
        m_service.setReply("/stream/chat", streamReply({content("A1 again") + endRecord(1)}));
        state->regenerate();
        QTRY_VERIFY(!state->sending());
        QCOMPARE(sentContext(m_service.requestsFor("/stream/chat").last()), QStringList{"user:Q1"});
        // A0 stays in the store; only A1 is replaced.
        QCOMPARE(storedTexts(m_chatId), (QStringList{"Q0", "A0", "Q1", "A1 again"}));
    }

    void exportWritesMarkdown()
    {
        storeOwnPrompt("p-export", "Careful", "Careful helper", "You are careful.", "mark-export");
        // A fixed creation time makes the heading times predictable; the reply is set 61 seconds
        // later.
        const qint64 asked = 1700000000000;
        {
            MessageProvider store(m_chatId);
            MessageBuilder builder("Helper");
            ChatMessage question = builder.questionMsg("What is **2+2**?");
            question.createdAt = asked;
            ChatMessage reply = builder.agentReplyMsg("3 tokens", "It is 4.\n\n```\ncode\n```");
            reply.createdAt = asked + 61000;
            store.insertMessage(question, QString());
            store.insertMessage(reply, QString());
        }
        QString suggested;
        const QString path = m_home.filePath("chat.md");
        answerSaveDialogWith(path, &suggested);
        auto state = openChat({{"promptId", "p-export"}});
        exportAndWait(*state, "markdown");

        // Formatted in local time through QDateTime, which the exported headings must match in any
        // time zone.
        const auto time = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString("yyyy-MM-dd HH:mm:ss"); };
        // Expected Markdown: the chat name as title, the prompt's content, then a level-3 heading
        // with author and time for each message, with each body followed by a blank line.
        const QString expected = "# Helper\n\n**Prompt:** You are careful.\n\n"
                                 "### You · " + time(asked) + "\n\nWhat is **2+2**?\n\n"
                                 "### Assistant · " + time(asked + 61000) + "\n\nIt is 4.\n\n```\ncode\n```\n\n";
        QCOMPARE(QString::fromUtf8(fileContents(path)), expected);
        // The dialog is offered the chat name with .md.
        QCOMPARE(suggested, QString("Helper.md"));
        QCOMPARE(ToastUtil::instance().text(), text("exportDone").arg(path));
    }

    // Every stored field of every row, in the stored order; a row whose message is damaged keeps
    // its text as it is stored.
    void exportWritesJsonWithEveryStoredField()
    {
        // Three exchanges give six rows, and the damaged row makes the seven checked below.
        storeExchanges(m_chatId, 3);
        // Not JSON, and with every character a JSON string must escape.
        const QString damaged = QString::fromUtf8("{damaged \"quoted\" back\\slash\nline\ttab\x01 \xe4\xbd\xa0");
        CacheManager::instance().db()->connection().execute(
            "INSERT INTO chat_detail (uuid, msg, msg_id, msg_type) VALUES (?1, ?2, 'm-damaged', 'text')",
            {m_chatId, damaged});
        const QString path = m_home.filePath("chat.json");
        answerSaveDialogWith(path);
        auto state = openChat();
        exportAndWait(*state, "json");

        const auto exported = nlohmann::ordered_json::parse(fileContents(path).toStdString(), nullptr, false);
        QVERIFY(exported.is_object());
        QCOMPARE(exported["chatId"].get<std::string>(), m_chatId.toStdString());
        QCOMPARE(exported["chatName"].get<std::string>(), std::string("Helper"));
        QVERIFY(exported["prompt"].is_null());
        // Rows are read straight from the database for comparison; 100 covers all seven.
        const auto rows = CacheManager::instance().db()->messagesAfter(m_chatId, 0, 100);
        QCOMPARE(exported["messages"].size(), rows.size());
        QCOMPARE(rows.size(), size_t(7));
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto &object = exported["messages"][i];
            QCOMPARE(object["id"].get<qint64>(), rows[i].id);
            QCOMPARE(object["msg_id"].get<std::string>(), rows[i].msgId->toStdString());
            QCOMPARE(object["msg_type"].get<std::string>(), rows[i].msgType->toStdString());
            QVERIFY(object.contains("ext") && object.contains("createTime") && object.contains("updateTime"));
            const auto stored = nlohmann::ordered_json::parse(rows[i].msg->toStdString(), nullptr, false);
            // msg is exported as parsed JSON when it parses, and as the raw string otherwise.
            QVERIFY(object["msg"] == (stored.is_discarded() ? nlohmann::ordered_json(rows[i].msg->toStdString()) : stored));
        }
        // The damaged row, the last one, comes back through JSON escaping as exactly the stored
        // string.
        QCOMPARE(QString::fromStdString(exported["messages"][6]["msg"].get<std::string>()), damaged);
    }

    // Ten thousand messages are written a chunk per turn of the event loop, with progress, so the
    // window keeps handling its events meanwhile.
    void aLongChatIsExportedInChunks()
    {
        // 5000 exchanges make 10000 rows.
        storeExchanges(m_chatId, 5000);
        const QString path = m_home.filePath("long.json");
        answerSaveDialogWith(path);
        auto state = openChat();
        QSignalSpy progress(state.get(), &ChatPageState::exportChanged);
        int turns = 0;
        // A zero-interval timer fires once per turn of the event loop, counting the turns the
        // export gives back.
        QTimer turnCounter;
        turnCounter.setInterval(0);
        connect(&turnCounter, &QTimer::timeout, [&turns] { ++turns; });
        turnCounter.start();
        exportAndWait(*state, "json");
        turnCounter.stop();
        // More progress signals than chunks, and more loop turns than half the number of chunks,
        // show that the rows were written across many turns.
        QVERIFY2(progress.count() > 10000 / int(ChatExporter::chunkRows), qPrintable(QString::number(progress.count())));
        QVERIFY2(turns > 10000 / int(ChatExporter::chunkRows) / 2, qPrintable(QString::number(turns)));
        const auto exported = nlohmann::ordered_json::parse(fileContents(path).toStdString(), nullptr, false);
        QCOMPARE(exported["messages"].size(), size_t(10000));
        // The last row, at index 9999, holds the final reply A4999.
        QCOMPARE(exported["messages"][9999]["msg"]["text"].get<std::string>(), std::string("A4999"));
    }

    void exportFailsOrIsCancelledWithoutAFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("toast");
        // An empty path cancels, leaving no file and no toast; a path in a missing folder fails
        // with the exportFailed toast.
        QTest::newRow("cancelled") << "" << false;
        QTest::newRow("folder missing") << "missing/folder/chat.md" << true;
    }

    void exportFailsOrIsCancelledWithoutAFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, toast);
        const QString file = path.isEmpty() ? QString() : m_home.filePath(path);
        answerSaveDialogWith(file);
        auto state = openChat();
        ToastUtil::show(QString("before"));
        state->exportChat("markdown");
        QTRY_VERIFY(!state->exporting());
        QVERIFY(file.isEmpty() || !QFile::exists(file));
        if (toast)
            QVERIFY2(ToastUtil::instance().text().startsWith(text("exportFailed").section("%1", 0, 0)), qPrintable(ToastUtil::instance().text()));
        else
            QCOMPARE(ToastUtil::instance().text(), QString("before"));
    }

    void maxTokensSlider_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<QString>("maxTokens");
        // A position p gives 100 below 0.1 and otherwise p times 4000, truncated: 0.1 gives 400,
        // 0.25 gives 1000, and 0.33333 gives 1333.32, truncated to 1333.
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
        // The text is trimmed, line feeds are removed, then it is cut at 100. The cut counts after
        // the removal, so the y/z row gives 60 y plus 40 z, and the long row keeps its inner space
        // as the 100th character.
        QTest::newRow("trimmed, line feeds dropped, carriage returns kept") << "  a\nb\r\nc  " << "ab\rc";
        QTest::newRow("cut at 100") << QString(150, 'x').replace(10, 1, "\n") << QString(100, 'x');
        QTest::newRow("only spaces and line feeds") << " \n\t\n " << "";
        QTest::newRow("line feeds before the cut do not count")
            << "\n " + QString(60, 'y') + "\n\n\n" + QString(60, 'z') + "  \n" << QString(60, 'y') + QString(40, 'z');
        QTest::newRow("a long text, cut with its inner spaces")
            << "\t" + QString(99, 'w') + "\n \n" + QString(100000, 'v') + "\n" << QString(99, 'w') + " ";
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
        // setParams without a uuid asks to close at once, before start is called.
        state.setParams({{"chatName", "No id"}});
        QCOMPARE(closed.count(), 1);
    }

private:
    // The save dialog answers with `path` ("" cancels), noting the file name it suggested.
    void answerSaveDialogWith(const QString &path, QString *suggested = nullptr)
    {
        // Installed on the SaveFileChoice singleton; init resets it, so it lasts for one test.
        SaveFileChoice::instance().setAnswerer([path, suggested](const QString &name, const QStringList &, const auto &answer) {
            if (suggested)
                *suggested = name;
            answer(path);
        });
    }

    void exportAndWait(ChatPageState &state, const QString &format)
    {
        state.exportChat(format);
        QVERIFY(state.exporting()); // written from the event loop, not in this call
        // A long timeout, for the 10000-row export.
        QTRY_VERIFY_WITH_TIMEOUT(!state.exporting(), 60000);
    }

    std::unique_ptr<ChatPageState> openChat(const QVariantMap &extra = {})
    {
        auto state = std::make_unique<ChatPageState>();
        QVariantMap params{{"uuid", m_chatId}, {"chatName", "Helper"}};
        // The extra entries override the defaults, for example promptId or maxTokens.
        params.insert(extra);
        state->setParams(params);
        state->start();
        return state;
    }

    // Holds the preferences, the database and the exports; QTemporaryDir removes it with the test
    // object.
    QTemporaryDir m_home;
    FakeNorvoService m_service;
    QString m_chatId;
};

QTEST_MAIN(ChatSessionTest)
#include "tst_chat_session.moc"
