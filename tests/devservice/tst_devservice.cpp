// The development service seen from outside, over raw HTTP with the test's own ciphers.

#include "DevServiceProcess.h"
#include "WireClient.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using nlohmann::json;
using nlohmann::ordered_json;
using namespace WireClient;

namespace {

// The key the service is started with in the fixture below; the /v1 tests send it as a Bearer
// token and expect success, while any other key such as "sk-unknown" is expected to get 401 with
// an error code of invalid_api_key.
const char goodKey[] = "sk-dev-test-key";

// Reads a string member, or yields "<absent>" when the value is not an object, lacks the member or
// holds another type, so a QCOMPARE fails with a readable value instead of nlohmann throwing. A
// numeric member also gives "<absent>", so these tests insist that codes such as respCode arrive
// as strings like "1". The contains check must stay first: operator[] on a const json with a
// missing key is not allowed.
QString str(const json &value, const char *key)
{
    return value.is_object() && value.contains(key) && value[key].is_string()
        ? QString::fromStdString(value[key].get<std::string>())
        : QStringLiteral("<absent>");
}

// Arguments of a chat request in a fixed member order; ordered_json keeps insertion order, so the
// same question and uid give the same enciphered bytes. maxTokens is sent as the string "1000", as
// the service expects strings. The single, streamed, refusal and malformed tests all build their
// chat bodies here.
ordered_json chatBody(const QString &question, const QString &uid)
{
    return { { "selectRole", "Test chat" },
             { "uid", uid.toStdString() },
             { "messages", ordered_json::array({ { { "role", "system" }, { "content", "Be brief." } },
                                                 { { "role", "user" }, { "content", question.toStdString() } } }) },
             { "maxTokens", "1000" } };
}

// The record ids differ per request; everything else of a reply is deterministic.
QByteArray withoutIds(QByteArray body)
{
    // Static, so the pattern is compiled once; it matches only ids made of lowercase hex digits
    // and dashes after the "chatcmpl-" prefix.
    static const QRegularExpression id(QStringLiteral("\"id\":\"chatcmpl-[0-9a-f-]+\""));
    // Every matching id becomes "x", so two streamed bodies that differ only in their per-request
    // ids compare equal. Both sides go through the same UTF-8 round trip, so any bytes it alters
    // are altered identically on both sides.
    return QString::fromUtf8(body).replace(id, QStringLiteral("\"id\":\"x\"")).toUtf8();
}

// True when decoding and re-encoding gives back the same bytes. A chunk cut inside a character
// fails: a 3-byte CJK character split 2+1 leaves the lone bytes E4 B8, which decode to U+FFFD and
// re-encode as EF BF BD, so the bytes differ.
bool isWholeUtf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

} // namespace

// One service process serves every test slot. It is started once in initTestCase, and its controls
// are reset before each test. Accounts and chats pile up in the shared store across tests, which
// is why each test registers its own user under a fresh address.
class TestDevService : public QObject {
    Q_OBJECT

private:
    // Pacing is switched off so streamed replies arrive without delay, and goodKey becomes the key
    // the /v1 paths accept. The object is built with the fixture, but the process starts only in
    // initTestCase.
    DevServiceProcess service { { QStringLiteral("--pace-ms"), QStringLiteral("0"),
                                  QStringLiteral("--openai-key"), QString::fromLatin1(goodKey) } };
    // Every call() and exchange() in the tests targets this port, so they all reach the fixture's
    // process unless a test passes another service's port.
    int port() const { return service.port(); }
    // Incremented by each uniqueEmail call and never reset, so addresses stay distinct across all
    // tests of a run.
    int counter = 0;
    // Filled by the first row of everyEndpointRefusesWrongTypes and reused by later rows, so that
    // data-driven test registers one account rather than one per endpoint.
    QString typedUser;

    QString uniqueEmail()
    {
        // The counter keeps addresses apart within one run, and the process id keeps them apart
        // between test processes that share a service database. Example: the third call in process
        // 4242 gives user3.4242 at example.org.
        return QStringLiteral("user%1.%2@example.org").arg(++counter).arg(QCoreApplication::applicationPid());
    }

    // The whole registration flow; returns the new user id ("" on any failure, with a QTest fail).
    QString registerUser(const QString &email, const QString &password)
    {
        // Step one: respCode "2" from checkEmail means the address is still free;
        // registrationAndSignIn shows it turns to "1" once the address is taken.
        auto reply = call(port(), "checkEmail", { { "email", email.toStdString() } });
        if (str(reply.payload, "respCode") != "2")
            return {};
        // The verification code is taken from the service process through DevServiceProcess, not
        // over the wire, as a real client would receive it by mail.
        const QString code = service.waitForCode(email);
        // The code must be accepted ("1") before register will succeed; registrationAndSignIn
        // shows register is refused without this step.
        reply = call(port(), "checkEmailCode", { { "netEmail", email.toStdString() }, { "code", code.toStdString() } });
        if (str(reply.payload, "respCode") != "1")
            return {};
        reply = call(port(), "register", { { "netEmail", email.toStdString() },
                                           { "password", password.toStdString() },
                                           { "name", "Tester" } });
        // An empty id signals failure at any step. No QTest failure is raised here, so callers
        // QVERIFY that the id is non-empty.
        return str(reply.payload, "respCode") == "1" ? str(reply.payload, "userId") : QString();
    }

    // A fresh account with a fixed password, for tests that only need a valid token.
    QString newUser() { return registerUser(uniqueEmail(), QStringLiteral("secret")); }

private slots:
    // Without a running service every test would fail, so a start failure stops the run here and
    // reports errorText.
    void initTestCase() { QVERIFY2(service.start(), qPrintable(service.errorText())); }
    // Runs before every test function and every data row, so faults such as fail, dropAfter,
    // chunks or delayMs set by one test never leak into the next.
    void init() { QVERIFY(service.resetControls()); }

    // Walks the whole account lifecycle for one address: free check, code issue, code check,
    // register, taken check, sign-in with a wrong and then the right password, and user info read
    // with the new id as token.
    void registrationAndSignIn()
    {
        const QString email = uniqueEmail();
        const std::string e = email.toStdString();
        auto reply = call(port(), "checkEmail", { { "email", e } });
        QCOMPARE(reply.code, 200);
        QCOMPARE(str(reply.payload, "respCode"), "2");
        const QString code = service.waitForCode(email);
        // The issued code must be exactly four digits.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}$")).match(code).hasMatch());

        // Registration without a checked code is refused.
        reply = call(port(), "register", { { "netEmail", e }, { "password", "pw" }, { "name", "N" } });
        // respCode "0" is the service's refusal; registering before any code check must be
        // refused.
        QCOMPARE(str(reply.payload, "respCode"), "0");

        // Chooses a code that surely differs from the issued one: 4321 when the service happened
        // to issue 1234, 1234 otherwise.
        const std::string wrong = code == "1234" ? "4321" : "1234";
        reply = call(port(), "checkEmailCode", { { "netEmail", e }, { "code", wrong } });
        QCOMPARE(str(reply.payload, "respCode"), "0");
        reply = call(port(), "checkEmailCode", { { "netEmail", e }, { "code", code.toStdString() } });
        QCOMPARE(str(reply.payload, "respCode"), "1");
        // The password holds a non-ASCII letter and a space, so the store must keep UTF-8
        // passwords byte-exact for the later sign-in to succeed.
        reply = call(port(), "register", { { "netEmail", e }, { "password", "pä ss" }, { "name", "Anna" } });
        QCOMPARE(str(reply.payload, "respCode"), "1");
        const QString userId = str(reply.payload, "userId");
        // The user id must be a lowercase version-4 UUID: the third group starts with 4 and the
        // fourth with one of 8, 9, a or b.
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                     .match(userId).hasMatch(), qPrintable(userId));

        reply = call(port(), "checkEmail", { { "email", e } });
        QCOMPARE(str(reply.payload, "respCode"), "1");
        // The password differs only by the case of one letter, so the comparison must be
        // case-sensitive; a refused sign-in also carries an empty userId.
        reply = call(port(), "login2", { { "appleUserId", "" }, { "email", "" }, { "netEmail", e }, { "password", "pä sS" } });
        QCOMPARE(str(reply.payload, "respCode"), "0");
        QCOMPARE(str(reply.payload, "userId"), "");
        reply = call(port(), "login2", { { "appleUserId", "" }, { "email", "" }, { "netEmail", e }, { "password", "pä ss" } });
        QCOMPARE(str(reply.payload, "respCode"), "1");
        QCOMPARE(str(reply.payload, "userId"), userId);

        // The token for account endpoints is the user id that register returned.
        reply = call(port(), "getUserInfo", ordered_json::object(), userId);
        QCOMPARE(reply.code, 200);
        QCOMPARE(str(reply.payload, "netEmail"), email);
        QCOMPARE(str(reply.payload, "userName"), "Anna");
        // A new account starts with tokenUseType "1", no bound app key and a positive token
        // balance.
        QCOMPARE(str(reply.payload, "tokenUseType"), "1");
        QCOMPARE(str(reply.payload, "userBindAppKey"), "");
        QVERIFY(str(reply.payload, "leftToken").toLongLong() > 0);
    }

    void passwordReset()
    {
        const QString email = uniqueEmail();
        const std::string e = email.toStdString();
        auto reply = call(port(), "forgetPassWordCode", { { "netEmail", e } });
        // A reset code is refused for an address that has no account.
        QCOMPARE(str(reply.payload, "respCode"), "0"); // no account yet
        const QString userId = registerUser(email, QStringLiteral("old"));
        QVERIFY(!userId.isEmpty());

        reply = call(port(), "forgetPassWordCode", { { "netEmail", e } });
        QCOMPARE(str(reply.payload, "respCode"), "1");
        const QString code = service.waitForCode(email);
        // The reset code is confirmed through the same checkEmailCode endpoint used for
        // registration.
        reply = call(port(), "checkEmailCode", { { "netEmail", e }, { "code", code.toStdString() } });
        QCOMPARE(str(reply.payload, "respCode"), "1");
        reply = call(port(), "changePassword", { { "netEmail", e }, { "password", "new" } });
        QCOMPARE(str(reply.payload, "respCode"), "1");
        QCOMPARE(str(reply.payload, "userId"), userId);
        // The checked code is used up by the change.
        reply = call(port(), "changePassword", { { "netEmail", e }, { "password", "other" } });
        QCOMPARE(str(reply.payload, "respCode"), "0");

        // After the change, the old password must fail and only the new one must work.
        reply = call(port(), "login2", { { "appleUserId", "" }, { "email", "" }, { "netEmail", e }, { "password", "old" } });
        QCOMPARE(str(reply.payload, "respCode"), "0");
        reply = call(port(), "login2", { { "appleUserId", "" }, { "email", "" }, { "netEmail", e }, { "password", "new" } });
        QCOMPARE(str(reply.payload, "respCode"), "1");
    }

    void passwordsAreNotStoredInClear()
    {
        // A long, distinctive password makes an accidental byte match in the file unlikely.
        const QString password = QStringLiteral("Clear-Text-Password-7391");
        QVERIFY(!registerUser(uniqueEmail(), password).isEmpty());
        // Reads the raw database file behind the service. The test only finds a verbatim UTF-8
        // copy of the password; any other encoding passes.
        QFile file(service.databasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // A non-empty file guards against a vacuous pass when the database is empty or unreadable.
        QVERIFY(bytes.size() > 0);
        QVERIFY(!bytes.contains(password.toUtf8()));
    }

    // One row per endpoint that needs a signed-in user, each with otherwise valid arguments as
    // JSON text. The chat row reuses chatBody, so only the token can cause the refusal.
    void unknownTokenIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("args");
        QTest::newRow("getUserInfo") << "getUserInfo" << QByteArray("{}");
        QTest::newRow("modifyUserName") << "modifyUserName" << QByteArray(R"({"name":"x"})");
        QTest::newRow("deleteAccount") << "deleteAccount" << QByteArray("{}");
        QTest::newRow("addOrDeleteAppKey") << "addOrDeleteAppKey" << QByteArray(R"({"appkey":"k","type":"1"})");
        QTest::newRow("changeTokenUseType") << "changeTokenUseType" << QByteArray(R"({"tokenUseType":"2"})");
        QTest::newRow("addChat") << "addChat" << QByteArray(R"({"chatName":"c","promptId":""})");
        QTest::newRow("deleteChat") << "deleteChat" << QByteArray(R"({"chatId":"c"})");
        QTest::newRow("syncChatList") << "syncChatList" << QByteArray(R"({"timestamp":""})");
        QTest::newRow("syncPrompts") << "syncPrompts" << QByteArray(R"({"timestamp":""})");
        QTest::newRow("addPrompts") << "addPrompts" << QByteArray(R"({"promptTitle":"t","promptDesc":"d","promptContent":"c"})");
        QTest::newRow("deletePrompts") << "deletePrompts" << QByteArray(R"({"promptId":"p"})");
        QTest::newRow("usedCommunityPrompts") << "usedCommunityPrompts" << QByteArray(R"({"promptId":"p"})");
        QTest::newRow("chat") << "chat" << QByteArray(ordered_json(chatBody("q", "u")).dump().c_str());
    }

    void unknownTokenIsRefused()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, args);
        const auto body = ordered_json::parse(args.toStdString());
        // Two kinds of bad token are tried: an empty one, and a well-formed UUID that belongs to
        // no account. Both must be refused inside the envelope (code 401) while the HTTP status
        // stays 200.
        for (const QString &token : { QString(), QStringLiteral("3f1e2c4d-0000-4000-8000-000000000000") }) {
            const auto reply = call(port(), path, body, token);
            QCOMPARE(reply.http.status, 200);
            QCOMPARE(reply.code, 401);
        }
    }

    // A request to the service without a Token header is refused outright; signed out, a client
    // sends the header with an empty value and is answered as usual.
    void requestWithoutTokenHeaderIsRefused_data()
    {
        // Rows cover signed-out service paths and the streamed chat path; bodies are properly
        // enciphered, so only the missing header can cause the refusal.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("appConfig") << QByteArray("/norvo/appConfig") << encipheredBody(ordered_json::object());
        QTest::newRow("checkEmail") << QByteArray("/norvo/checkEmail")
                                    << encipheredBody({ { "email", "nobody@example.org" } });
        QTest::newRow("login2") << QByteArray("/norvo/login2")
                                << encipheredBody({ { "appleUserId", "" }, { "email", "" },
                                                    { "netEmail", "nobody@example.org" }, { "password", "x" } });
        QTest::newRow("streamed chat") << QByteArray("/stream/chat") << encipheredBody(chatBody("q", ""));
    }
    void requestWithoutTokenHeaderIsRefused()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        // serviceHeaders puts the Token header first; removeFirst drops it, and the next line
        // checks that "version" now leads, so a change in header order fails here instead of
        // silently dropping the wrong header.
        Headers withoutToken = serviceHeaders({});
        withoutToken.removeFirst();
        QCOMPARE(withoutToken.first().first, QByteArray("version"));
        // Without the header, both the HTTP status and the envelope code are 400, and the message
        // must name the missing Token header.
        const auto refused = readServiceReply(exchange(port(), "POST", path, withoutToken, body));
        QCOMPARE(refused.http.status, 400);
        QCOMPARE(refused.code, 400);
        QVERIFY2(refused.msg.contains("no Token header"), qPrintable(refused.msg));

        // The same request with an empty Token value must be answered normally and fully, and the
        // process must still be running afterwards.
        const HttpReply answered = exchange(port(), "POST", path, serviceHeaders({}), body);
        QCOMPARE(answered.status, 200);
        QVERIFY(answered.complete);
        QVERIFY(service.isRunning());
    }

    // Changes name, bound key and token use type, then checks each through getUserInfo, and
    // finally signs out and deletes the account.
    void accountSettings()
    {
        const QString email = uniqueEmail();
        const QString user = registerUser(email, QStringLiteral("pw"));
        QVERIFY(!user.isEmpty());
        // A non-ASCII name must round-trip unchanged.
        QCOMPARE(str(call(port(), "modifyUserName", { { "name", "新名字" } }, user).payload, "respCode"), "1");
        // The key is stored verbatim, surrounding spaces included, as the getUserInfo check below
        // shows.
        QCOMPARE(str(call(port(), "addOrDeleteAppKey", { { "appkey", " sk-own " }, { "type", "1" } }, user).payload, "respCode"), "1");
        QCOMPARE(str(call(port(), "changeTokenUseType", { { "tokenUseType", "2" } }, user).payload, "respCode"), "1");
        // "3" is refused, and the earlier "2" stays in effect.
        QCOMPARE(str(call(port(), "changeTokenUseType", { { "tokenUseType", "3" } }, user).payload, "respCode"), "0");
        auto info = call(port(), "getUserInfo", ordered_json::object(), user).payload;
        QCOMPARE(str(info, "userName"), "新名字");
        QCOMPARE(str(info, "userBindAppKey"), " sk-own ");
        QCOMPARE(str(info, "tokenUseType"), "2");

        // Removing a key (type "0") needs the bound key exactly: another key is refused, and the
        // spaced original succeeds and clears the binding.
        QCOMPARE(str(call(port(), "addOrDeleteAppKey", { { "appkey", "sk-other" }, { "type", "0" } }, user).payload, "respCode"), "0");
        QCOMPARE(str(call(port(), "addOrDeleteAppKey", { { "appkey", " sk-own " }, { "type", "0" } }, user).payload, "respCode"), "1");
        QCOMPARE(str(call(port(), "getUserInfo", ordered_json::object(), user).payload, "userBindAppKey"), "");

        // The token still works for deleteAccount after logOut, so signing out here does not
        // retire the user id as a token.
        QCOMPARE(str(call(port(), "logOut", ordered_json::object(), user).payload, "respCode"), "1");
        QCOMPARE(str(call(port(), "deleteAccount", ordered_json::object(), user).payload, "respCode"), "1");
        // Once deleted, the id is an unknown token (401) and the address counts as free again
        // ("2").
        QCOMPARE(call(port(), "getUserInfo", ordered_json::object(), user).code, 401);
        QCOMPARE(str(call(port(), "checkEmail", { { "email", email.toStdString() } }).payload, "respCode"), "2");
    }

    void chatListSync()
    {
        // Two users, so the test can check that one user's chats are hidden from the other.
        const QString alice = newUser();
        const QString bob = newUser();
        QVERIFY(!alice.isEmpty() && !bob.isEmpty());
        auto reply = call(port(), "addChat", { { "chatName", "First" }, { "promptId", "" } }, alice);
        QCOMPARE(str(reply.payload, "respCode"), "1");
        const QString first = str(reply.payload, "chatId");
        QCOMPARE(str(call(port(), "addChat", { { "chatName", "Second" }, { "promptId", "" } }, alice).payload, "respCode"), "1");
        // A chat that names a nonexistent prompt is refused, so the list below holds exactly two
        // chats.
        QCOMPARE(str(call(port(), "addChat", { { "chatName", "X" }, { "promptId", "no-such-prompt" } }, alice).payload, "respCode"), "0");

        auto sync = call(port(), "syncChatList", { { "timestamp", "" } }, alice).payload;
        // A full sync (empty timestamp) returns every live chat with type "1" and an ISO
        // createTime.
        QCOMPARE(sync["chatList"].size(), size_t(2));
        for (const auto &chat : sync["chatList"]) {
            QCOMPARE(str(chat, "type"), "1");
            QVERIFY(QDateTime::fromString(str(chat, "createTime"), Qt::ISODate).isValid());
        }
        // The returned timestamp is a mark; syncing from it with nothing changed returns an empty
        // list.
        const std::string mark = sync["timestamp"].get<std::string>();
        QCOMPARE(call(port(), "syncChatList", { { "timestamp", mark } }, alice).payload["chatList"].size(), size_t(0));

        // Chats belong to their user.
        QCOMPARE(call(port(), "syncChatList", { { "timestamp", "" } }, bob).payload["chatList"].size(), size_t(0));
        // Bob can neither see nor delete Alice's chat.
        QCOMPARE(str(call(port(), "deleteChat", { { "chatId", first.toStdString() } }, bob).payload, "respCode"), "0");

        QCOMPARE(str(call(port(), "deleteChat", { { "chatId", first.toStdString() } }, alice).payload, "respCode"), "1");
        // A delta sync from the mark reports the deleted chat once, with type "0".
        sync = call(port(), "syncChatList", { { "timestamp", mark } }, alice).payload;
        QCOMPARE(sync["chatList"].size(), size_t(1));
        QCOMPARE(str(sync["chatList"][0], "chatId"), first);
        QCOMPARE(str(sync["chatList"][0], "type"), "0");
        // A full sync leaves deleted chats out.
        sync = call(port(), "syncChatList", { { "timestamp", "" } }, alice).payload;
        QCOMPARE(sync["chatList"].size(), size_t(1));
        QCOMPARE(str(sync["chatList"][0], "chatName"), "Second");
    }

    void promptSyncAndDeletion()
    {
        const QString user = newUser();
        // A delta sync after each step shows the prompt's record type: "1" after adding, "2" after
        // changing, "0" after deleting.
        QCOMPARE(str(call(port(), "addPrompts", { { "promptTitle", "T" }, { "promptDesc", "D" }, { "promptContent", "C" } }, user).payload, "respCode"), "1");
        auto sync = call(port(), "syncPrompts", { { "timestamp", "" } }, user).payload;
        QCOMPARE(sync["promptList"].size(), size_t(1));
        const auto prompt = sync["promptList"][0];
        QCOMPARE(str(prompt, "type"), "1");
        QCOMPARE(str(prompt, "promptContent"), "C");
        // The prompt id and the sync mark are kept for the change, the delete and the later delta
        // syncs.
        const std::string id = prompt["promptId"].get<std::string>();
        const std::string mark = sync["timestamp"].get<std::string>();

        QCOMPARE(str(call(port(), "changePrompts", { { "promptTitle", "T2" }, { "promptDesc", "D" }, { "promptContent", "C2" }, { "promptId", id } }, user).payload, "respCode"), "1");
        sync = call(port(), "syncPrompts", { { "timestamp", mark } }, user).payload;
        QCOMPARE(sync["promptList"].size(), size_t(1));
        QCOMPARE(str(sync["promptList"][0], "type"), "2");
        QCOMPARE(str(sync["promptList"][0], "promptTitle"), "T2");

        // A chat that uses the prompt blocks its deletion: respCode "2" with respMsg naming the
        // chat.
        const QString chatId = str(call(port(), "addChat", { { "chatName", "Uses it" }, { "promptId", id } }, user).payload, "chatId");
        auto reply = call(port(), "deletePrompts", { { "promptId", id } }, user);
        QCOMPARE(str(reply.payload, "respCode"), "2");
        QCOMPARE(str(reply.payload, "respMsg"), "Uses it");
        QCOMPARE(str(call(port(), "deleteChat", { { "chatId", chatId.toStdString() } }, user).payload, "respCode"), "1");
        // Once the chat is gone, the delete succeeds, and a second delete of the same id is
        // refused.
        QCOMPARE(str(call(port(), "deletePrompts", { { "promptId", id } }, user).payload, "respCode"), "1");
        QCOMPARE(str(call(port(), "deletePrompts", { { "promptId", id } }, user).payload, "respCode"), "0");
        // The delta from the same mark now holds one record of type "0", so the earlier change
        // record was replaced rather than added to.
        sync = call(port(), "syncPrompts", { { "timestamp", mark } }, user).payload;
        QCOMPARE(sync["promptList"].size(), size_t(1));
        QCOMPARE(str(sync["promptList"][0], "type"), "0");
    }

    void communityPrompts()
    {
        // Fetched without a token, so every prompt must report isUsed "0".
        auto list = call(port(), "getCommunityPrompts", ordered_json::object()).payload["promptList"];
        QVERIFY(list.size() >= 4);
        bool chinese = false;
        bool english = false;
        for (const auto &p : list) {
            const QString title = str(p, "promptTitle");
            (title.toLatin1() == title.toUtf8() ? english : chinese) = true;
            QVERIFY(!str(p, "promptContent").isEmpty());
            QCOMPARE(str(p, "isUsed"), "0");
        }
        QVERIFY(chinese && english);

        const QString user = newUser();
        const std::string id = list[0]["promptId"].get<std::string>();
        // Using a community prompt marks it used for that user and copies it into the user's own
        // prompts; an unknown id is refused.
        QCOMPARE(str(call(port(), "usedCommunityPrompts", { { "promptId", id } }, user).payload, "respCode"), "1");
        QCOMPARE(str(call(port(), "usedCommunityPrompts", { { "promptId", "unknown" } }, user).payload, "respCode"), "0");
        list = call(port(), "getCommunityPrompts", ordered_json::object(), user).payload["promptList"];
        QCOMPARE(str(list[0], "isUsed"), "1");
        const auto own = call(port(), "syncPrompts", { { "timestamp", "" } }, user).payload["promptList"];
        QCOMPARE(own.size(), size_t(1));
        QCOMPARE(str(own[0], "promptTitle"), str(list[0], "promptTitle"));
    }

    void appConfigFollowsTheControl()
    {
        // After the reset in init, useStream reads "0"; the control then switches what appConfig
        // reports.
        QCOMPARE(str(call(port(), "appConfig", ordered_json::object()).payload, "useStream"), "0");
        QVERIFY(service.control(R"({"useStream":"1"})"));
        QCOMPARE(str(call(port(), "appConfig", ordered_json::object()).payload, "useStream"), "1");
    }

    void streamedAndSingleReplyAgree()
    {
        // The same question is asked once as a single reply and once streamed; the streamed deltas
        // must join to the single reply's text.
        const QString user = newUser();
        const QString question = QStringLiteral("How do I sort a list?");
        const auto single = call(port(), "chat", chatBody(question, user), user);
        QCOMPARE(single.code, 200);
        const QString content = str(single.payload, "respContent");
        // The built-in model echoes the question and includes a heading, a list item, a table rule
        // and a code fence, so the Markdown shapes a client renders all appear.
        for (const char *part : { "How do I sort a list?", "## ", "\n- ", "|---|", "```" })
            QVERIFY2(content.contains(QString::fromUtf8(part)), part);
        QVERIFY(str(single.payload, "tokens").toLongLong() > 0);

        const auto http = exchange(port(), "POST", "/stream/chat", serviceHeaders(user), encipheredBody(chatBody(question, user)));
        QCOMPARE(http.status, 200);
        QVERIFY(http.complete);
        // Every chunk but the last carries an 8-character prefix plus a JSON record; mid(8) strips
        // the prefix, and the delta contents are joined in order.
        QVERIFY(http.chunks.size() > 10);
        QString streamed;
        for (qsizetype i = 0; i + 1 < http.chunks.size(); ++i) {
            QVERIFY(http.chunks[i].startsWith("norvo_i:"));
            const auto record = json::parse(http.chunks[i].mid(8).toStdString());
            streamed += QString::fromStdString(record["choices"][0]["delta"]["content"].get<std::string>());
        }
        QCOMPARE(streamed, content);
        // The last chunk is bare JSON: the end record with a positive token count.
        const auto end = json::parse(http.chunks.last().toStdString());
        QVERIFY(end["norvo_e"]["tokens"].get<long long>() > 0);

        // After these two chats the account's reported balance must be below 100000.
        const qint64 left = str(call(port(), "getUserInfo", ordered_json::object(), user).payload, "leftToken").toLongLong();
        QVERIFY(left < 100000);
    }

    // replyChars: the built-in model's replies run on with whole sections to the asked length,
    // the same whether single or streamed, and still stop at the chat's token limit.
    void lengthenedReplies()
    {
        const QString user = newUser();
        ordered_json body = chatBody(QStringLiteral("Write at length"), user);
        body["maxTokens"] = "10000";
        // Asks the built-in model for about 20000 characters with no pacing; the control stays in
        // effect until the next init.
        QVERIFY(service.control(R"({"replyChars":20000,"paceMs":0})"));
        const QString single = str(call(port(), "chat", body, user).payload, "respContent");
        // Whole sections are appended until the asked length is reached, so the text may
        // overshoot, but by less than 1000 characters here; it ends with a fixed closing line and
        // reaches at least section 20.
        QVERIFY2(single.size() >= 20000 && single.size() < 21000, qPrintable(QString::number(single.size())));
        QVERIFY(single.endsWith(QStringLiteral("\n\nEnd of the reply.")));
        QVERIFY(single.contains(QStringLiteral("### Section 20\n")));
        // Each section carries exactly one C++ code block, so the two counts match.
        QCOMPARE(single.count(QStringLiteral("```cpp\n")), single.count(QStringLiteral("### Section ")));

        const auto http = exchange(port(), "POST", "/stream/chat", serviceHeaders(user), encipheredBody(body));
        QVERIFY(http.complete);
        QString streamed;
        for (qsizetype i = 0; i + 1 < http.chunks.size(); ++i)
            streamed += QString::fromStdString(
                json::parse(http.chunks[i].mid(8).toStdString())["choices"][0]["delta"]["content"].get<std::string>());
        // The streamed reply under the same control must equal the single one character for
        // character.
        QCOMPARE(streamed, single);

        body["maxTokens"] = "1000"; // about 4,000 characters
        // The chat's token limit still wins over replyChars: the text must land between 3000 and
        // 4000 characters.
        const QString limited = str(call(port(), "chat", body, user).payload, "respContent");
        QVERIFY2(limited.size() <= 4000 && limited.size() > 3000, qPrintable(QString::number(limited.size())));
    }

    void streamedChunkBoundaries_data()
    {
        // Each row gives chunk sizes as a JSON list that repeats cyclically; [7,2] cuts inside the
        // 3-byte CJK characters, and [700] makes one chunk span several records.
        QTest::addColumn<QByteArray>("chunks");
        QTest::addColumn<QString>("question");
        QTest::newRow("one byte each") << QByteArray("[1]") << QStringLiteral("Why?");
        QTest::newRow("inside characters") << QByteArray("[7,2]") << QStringLiteral("为什么天空是蓝色的？");
        QTest::newRow("several records") << QByteArray("[700]") << QStringLiteral("Why?");
    }

    void streamedChunkBoundaries()
    {
        QFETCH(QByteArray, chunks);
        QFETCH(QString, question);
        const QString user = newUser();
        const auto body = encipheredBody(chatBody(question, user));
        // A reference stream with the service's default framing, taken before the chunking control
        // is set.
        const auto reference = exchange(port(), "POST", "/stream/chat", serviceHeaders(user), body);
        QVERIFY(reference.complete);

        QVERIFY(service.control("{\"chunks\":" + chunks + "}"));
        const auto cut = exchange(port(), "POST", "/stream/chat", serviceHeaders(user), body);
        QVERIFY(cut.complete);
        // Apart from record ids, the re-chunked body must equal the reference byte for byte.
        QCOMPARE(withoutIds(cut.body), withoutIds(reference.body));
        const auto sizes = json::parse(chunks.toStdString()).get<std::vector<int>>();
        // Chunk i must have size sizes[i % n]; with [7,2], chunks run 7, 2, 7, 2 and so on. The
        // last chunk holds the remainder, so it is only bounded by the largest size.
        for (qsizetype i = 0; i + 1 < cut.chunks.size(); ++i)
            QCOMPARE(int(cut.chunks[i].size()), sizes[size_t(i) % sizes.size()]);
        QVERIFY(cut.chunks.last().size() <= *std::max_element(sizes.begin(), sizes.end()));
        // For a non-ASCII question, at least one chunk must split a character, proving cuts ignore
        // character boundaries.
        if (question.toUtf8() != question.toLatin1())
            QVERIFY(!std::all_of(cut.chunks.begin(), cut.chunks.end(), isWholeUtf8));
    }

    void dropMidStream()
    {
        const QString user = newUser();
        // dropAfter 3 ends the stream after three chunks; the reply has started with 200 but is
        // incomplete and lacks the end record.
        QVERIFY(service.control(R"({"dropAfter":3})"));
        const auto http = exchange(port(), "POST", "/stream/chat", serviceHeaders(user), encipheredBody(chatBody("q", user)));
        QCOMPARE(http.status, 200);
        QVERIFY(!http.complete);
        QCOMPARE(http.chunks.size(), 3);
        QVERIFY(!http.body.contains("norvo_e"));
        // After resetting the controls, the service must answer normally, so a dropped connection
        // does not break it.
        QVERIFY(service.resetControls());
        QCOMPARE(call(port(), "appConfig", ordered_json::object()).code, 200);
    }

    void modelError()
    {
        const QString user = newUser();
        // With a model error injected, the stream still ends properly: three chunks, the last an
        // error record carrying code 500 and the given message; the single chat returns the same
        // code and message in its envelope.
        QVERIFY(service.control(R"({"modelError":"busy"})"));
        const auto http = exchange(port(), "POST", "/stream/chat", serviceHeaders(user), encipheredBody(chatBody("q", user)));
        QVERIFY(http.complete);
        QCOMPARE(http.chunks.size(), 3);
        const auto last = json::parse(http.chunks.last().toStdString());
        QCOMPARE(last["norvo_d"]["code"].get<int>(), 500);
        QCOMPARE(last["norvo_d"]["msg"].get<std::string>(), "busy");
        const auto single = call(port(), "chat", chatBody("q", user), user);
        QCOMPARE(single.code, 500);
        QCOMPARE(single.msg, "busy");
    }

    void injectedFailures()
    {
        const QString user = newUser();
        // An injected 401 looks like a token refusal: HTTP 200 with code 401 in the envelope.
        QVERIFY(service.control(R"({"fail":401})"));
        auto reply = call(port(), "getUserInfo", ordered_json::object(), user);
        QCOMPARE(reply.http.status, 200);
        QCOMPARE(reply.code, 401);
        // An injected 500 sets both the HTTP status and the envelope code, and also hits the /v1
        // usage path.
        QVERIFY(service.control(R"({"fail":500})"));
        reply = call(port(), "getUserInfo", ordered_json::object(), user);
        QCOMPARE(reply.http.status, 500);
        QCOMPARE(reply.code, 500);
        QCOMPARE(exchange(port(), "GET", "/v1/usage?date=2024-01-01", { { "Authorization", QByteArray("Bearer ") + goodKey } }).status, 500);
        // The pages and the control endpoint are not affected.
        QCOMPARE(exchange(port(), "GET", "/policy.txt/terms-norvo.htm").status, 200);

        // Clears the failure and delays replies by 5 s. The Exchange writes its request
        // immediately, and finish(300) must give up with status 0 before any reply arrives.
        QVERIFY(service.control(R"({"fail":0,"delayMs":5000})"));
        Exchange delayed(port(), "POST", "/norvo/appConfig", serviceHeaders({}), encipheredBody(ordered_json::object()));
        QCOMPARE(delayed.finish(300).status, 0); // nothing yet
        // The control refuses fail 404, while 401, 500 and 0 are accepted above.
        QVERIFY(!service.control(R"({"fail":404})")); // refused value
    }

    void malformedRequests_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        // Enciphers text with the same cipher as encipheredBody, so these rows get past
        // deciphering and test the JSON-level checks.
        const auto rc4Text = [](const char *text) { return rc4(QByteArray(text)); };
        // Most rows expect HTTP 200 with envelope code 400; an unknown path gives 404/404 and a 2
        // MiB body gives 413/413.
        QTest::newRow("empty body") << QByteArray("/norvo/checkEmail") << QByteArray() << 200 << 400;
        // The explicit length of 11 is needed because the literal holds a zero byte, which would
        // otherwise end it: four escaped bytes plus the seven letters of "garbage".
        QTest::newRow("random bytes") << QByteArray("/norvo/checkEmail") << QByteArray("\x01\xff\x7f\x00garbage", 11) << 200 << 400;
        QTest::newRow("plain JSON") << QByteArray("/norvo/checkEmail") << QByteArray(R"({"email":"a@b.c"})") << 200 << 400;
        QTest::newRow("not JSON") << QByteArray("/norvo/checkEmail") << rc4Text("hello") << 200 << 400;
        QTest::newRow("a list") << QByteArray("/norvo/checkEmail") << rc4Text("[1,2]") << 200 << 400;
        QTest::newRow("wrong type") << QByteArray("/norvo/checkEmail") << rc4Text(R"({"email":5})") << 200 << 400;
        QTest::newRow("missing member") << QByteArray("/norvo/login2") << rc4Text(R"({"netEmail":"a"})") << 200 << 400;
        // 0xC3 followed by '(' is not a valid UTF-8 sequence, since '(' is no continuation byte.
        QTest::newRow("bad UTF-8") << QByteArray("/norvo/checkEmail") << rc4(QByteArray("{\"email\":\"\xc3\x28\"}")) << 200 << 400;
        // 100000 opening brackets with no closing one test that deep nesting is refused rather
        // than overflowing the stack.
        QTest::newRow("deep nesting") << QByteArray("/norvo/checkEmail") << rc4(QByteArray(100000, '[')) << 200 << 400;
        QTest::newRow("messages not a list") << QByteArray("/norvo/chat") << rc4Text(R"({"selectRole":"a","uid":"u","messages":"x","maxTokens":"1"})") << 200 << 400;
        QTest::newRow("unknown path") << QByteArray("/norvo/nothingHere") << rc4Text("{}") << 404 << 404;
        QTest::newRow("huge body") << QByteArray("/norvo/checkEmail") << QByteArray(2 * 1024 * 1024, 'x') << 413 << 413;
    }

    void malformedRequests()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, code);
        // Sent with an empty Token header, so only the body or path decides the outcome. The
        // message must be non-empty, the process must survive, and the next request must still be
        // answered.
        const auto reply = readServiceReply(exchange(port(), "POST", path, serviceHeaders({}), body));
        QCOMPARE(reply.http.status, status);
        QCOMPARE(reply.code, code);
        QVERIFY(!reply.msg.isEmpty());
        QVERIFY(service.isRunning());
        QCOMPARE(call(port(), "appConfig", ordered_json::object()).code, 200);
    }

    void everyEndpointRefusesWrongTypes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("keys");
        // Lists each endpoint with every member it reads as a string.
        QTest::newRow("checkEmail") << "checkEmail" << QStringList { "email" };
        QTest::newRow("forgetPassWordCode") << "forgetPassWordCode" << QStringList { "netEmail" };
        QTest::newRow("checkEmailCode") << "checkEmailCode" << QStringList { "netEmail", "code" };
        QTest::newRow("register") << "register" << QStringList { "netEmail", "password", "name" };
        QTest::newRow("login2") << "login2" << QStringList { "appleUserId", "email", "netEmail", "password" };
        QTest::newRow("changePassword") << "changePassword" << QStringList { "netEmail", "password" };
        QTest::newRow("modifyUserName") << "modifyUserName" << QStringList { "name" };
        QTest::newRow("addOrDeleteAppKey") << "addOrDeleteAppKey" << QStringList { "appkey", "type" };
        QTest::newRow("changeTokenUseType") << "changeTokenUseType" << QStringList { "tokenUseType" };
        QTest::newRow("addChat") << "addChat" << QStringList { "chatName", "promptId" };
        QTest::newRow("deleteChat") << "deleteChat" << QStringList { "chatId" };
        QTest::newRow("syncChatList") << "syncChatList" << QStringList { "timestamp" };
        QTest::newRow("syncPrompts") << "syncPrompts" << QStringList { "timestamp" };
        QTest::newRow("addPrompts") << "addPrompts" << QStringList { "promptTitle", "promptDesc", "promptContent" };
        QTest::newRow("changePrompts") << "changePrompts" << QStringList { "promptTitle", "promptDesc", "promptContent", "promptId" };
        QTest::newRow("deletePrompts") << "deletePrompts" << QStringList { "promptId" };
        QTest::newRow("usedCommunityPrompts") << "usedCommunityPrompts" << QStringList { "promptId" };
        QTest::newRow("chat") << "chat" << QStringList { "selectRole", "uid", "messages", "maxTokens" };
    }

    // Each member in turn gets a number, null, a list or an object; the rest stay valid strings.
    void everyEndpointRefusesWrongTypes()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, keys);
        // Registered once and kept for later rows; see typedUser.
        if (typedUser.isEmpty())
            typedUser = newUser();
        for (const QString &wrongKey : keys) {
            // Each member gets four wrong types in turn, so the chat row alone makes 16 requests
            // (4 members × 4 values).
            for (const json &wrong : { json(7), json(nullptr), json::array({ "x" }), json::object() }) {
                ordered_json args = ordered_json::object();
                for (const QString &key : keys)
                    args[key.toStdString()] = "x";
                if (path == "chat")
                    args["messages"] = ordered_json::array({ { { "role", "user" }, { "content", "q" } } });
                args[wrongKey.toStdString()] = wrong;
                const auto reply = call(port(), path, args, typedUser);
                // A failure names the member and the dumped wrong value.
                QVERIFY2(reply.code == 400, qPrintable(wrongKey + " " + QString::fromStdString(wrong.dump())));
            }
        }
        QVERIFY(service.isRunning());
    }

    void malformedStreamRequest()
    {
        // selectRole is a number, so the request is malformed.
        const auto http = exchange(port(), "POST", "/stream/chat", serviceHeaders({}), rc4("{\"selectRole\":1}"));
        // The streamed path reports bad input in-band: one complete chunk holding an error record
        // with code 400.
        QVERIFY(http.complete);
        QCOMPARE(http.chunks.size(), 1);
        QCOMPARE(json::parse(http.chunks[0].toStdString())["norvo_d"]["code"].get<int>(), 400);
    }

    void openAiPaths()
    {
        // A streamed request in the chat-completions format; the reply is server-sent events, one
        // "data: " line per record.
        const QByteArray body = R"({"model":"gpt-3.5-turbo","messages":[{"role":"user","content":"Why?"}],"max_tokens":1000,"stream":true})";
        auto http = exchange(port(), "POST", "/v1/chat/completions", { { "Authorization", "Bearer sk-unknown" }, { "Content-Type", "application/json" } }, body);
        QCOMPARE(http.status, 401);
        QCOMPARE(json::parse(http.body.toStdString())["error"]["code"].get<std::string>(), "invalid_api_key");

        http = exchange(port(), "POST", "/v1/chat/completions", { { "Authorization", QByteArray("Bearer ") + goodKey }, { "Content-Type", "application/json" } }, body);
        QCOMPARE(http.status, 200);
        QVERIFY(http.headers.contains("text/event-stream"));
        QString content;
        // Blank lines that separate events are dropped; the last data line must be the [DONE]
        // marker.
        const QList<QByteArray> lines = http.body.split('\n');
        QList<QByteArray> dataLines;
        for (const QByteArray &line : lines) {
            if (!line.isEmpty())
                dataLines.append(line);
        }
        QCOMPARE(dataLines.last(), QByteArray("data: [DONE]"));
        for (qsizetype i = 0; i + 1 < dataLines.size(); ++i) {
            QVERIFY(dataLines[i].startsWith("data: "));
            // mid(6) strips "data: "; deltas without content, such as a role-only first delta, are
            // skipped.
            const auto chunk = json::parse(dataLines[i].mid(6).toStdString());
            const auto &delta = chunk["choices"][0]["delta"];
            if (delta.contains("content"))
                content += QString::fromStdString(delta["content"].get<std::string>());
        }
        QVERIFY(content.contains(QStringLiteral("Why?")));
        QVERIFY(content.contains(QStringLiteral("```")));

        // Malformed JSON with a valid key gives 400.
        http = exchange(port(), "POST", "/v1/chat/completions", { { "Authorization", QByteArray("Bearer ") + goodKey } }, "{not json");
        QCOMPARE(http.status, 400);

        // The usage path checks the key the same way: an unknown key gets the invalid_api_key
        // error, and the good key gets 200 with no error member.
        http = exchange(port(), "GET", "/v1/usage?date=2024-03-05", { { "Authorization", "Bearer sk-unknown" } });
        QCOMPARE(json::parse(http.body.toStdString())["error"]["code"].get<std::string>(), "invalid_api_key");
        http = exchange(port(), "GET", "/v1/usage?date=2024-03-05", { { "Authorization", QByteArray("Bearer ") + goodKey } });
        QCOMPARE(http.status, 200);
        QVERIFY(!json::parse(http.body.toStdString()).contains("error"));
    }

    void openAiModelListAndChatOptions()
    {
        auto http = exchange(port(), "GET", "/v1/models", { { "Authorization", "Bearer sk-unknown" } });
        QCOMPARE(http.status, 401);
        http = exchange(port(), "GET", "/v1/models", { { "Authorization", QByteArray("Bearer ") + goodKey } });
        QCOMPARE(http.status, 200);
        QStringList ids;
        const json list = json::parse(http.body.toStdString());
        for (const auto &model : list["data"])
            ids << QString::fromStdString(model["id"].get<std::string>());
        // The model list must hold exactly these four ids in this order.
        QCOMPARE(ids, QStringList({ "gpt-3.5-turbo", "gpt-4o-mini", "norvo-dev-large", "norvo-dev-small" }));

        const QList<QPair<QByteArray, QByteArray>> headers = { { "Authorization", QByteArray("Bearer ") + goodKey },
                                                               { "Content-Type", "application/json" } };
        // A string temperature, 2.5 and -0.1 must each be refused with 400.
        for (const QByteArray &temperature : { QByteArray("\"hot\""), QByteArray("2.5"), QByteArray("-0.1") }) {
            http = exchange(port(), "POST", "/v1/chat/completions", headers,
                            R"({"model":"m","messages":[{"role":"user","content":"Hi"}],"temperature":)" + temperature + "}");
            QVERIFY2(http.status == 400, temperature.constData());
        }
        // An empty model name is refused.
        http = exchange(port(), "POST", "/v1/chat/completions", headers,
                        R"({"model":"","messages":[{"role":"user","content":"Hi"}]})");
        QCOMPARE(http.status, 400);
        // A single reply echoes the chosen model and temperature at its end.
        http = exchange(port(), "POST", "/v1/chat/completions", headers,
                        R"({"model":"norvo-dev-large","messages":[{"role":"user","content":"Hi"}],"max_tokens":50,"temperature":0.2})");
        QCOMPARE(http.status, 200);
        const auto reply = json::parse(http.body.toStdString());
        QCOMPARE(reply["model"].get<std::string>(), "norvo-dev-large");
        const QString content = QString::fromStdString(reply["choices"][0]["message"]["content"].get<std::string>());
        QVERIFY2(content.endsWith(QStringLiteral("_model: norvo-dev-large · temperature: 0.2_")), qPrintable(content));
    }

    void concurrentRequests()
    {
        const QString user = newUser();
        // All 16 requests are written before any reply is read, so they are in flight together.
        std::vector<std::unique_ptr<Exchange>> exchanges;
        for (int i = 0; i < 16; ++i)
            exchanges.push_back(std::make_unique<Exchange>(
                port(), "POST", "/norvo/addChat", serviceHeaders(user),
                encipheredBody({ { "chatName", "Chat " + std::to_string(i) }, { "promptId", "" } })));
        // Every addChat must succeed and the full sync must list all 16, so no concurrent write is
        // lost.
        for (auto &e : exchanges)
            QCOMPARE(str(readServiceReply(e->finish()).payload, "respCode"), "1");
        const auto list = call(port(), "syncChatList", { { "timestamp", "" } }, user).payload["chatList"];
        QCOMPARE(list.size(), size_t(16));
    }

    // A second service is the upstream of a third one: the relay hands on the upstream's reply,
    // and an upstream refusal becomes the model error record.
    void upstreamRelay()
    {
        // Three extra processes: an upstream accepting sk-upstream, a relay pointing at its root
        // URL with that key, and one pointing at its "/v1" URL with a wrong key.
        DevServiceProcess upstream { { "--pace-ms", "0", "--openai-key", "sk-upstream" } };
        QVERIFY2(upstream.start(), qPrintable(upstream.errorText()));
        DevServiceProcess relay { { "--pace-ms", "0", "--upstream", upstream.rootUrl(), "--upstream-key", "sk-upstream" } };
        QVERIFY2(relay.start(), qPrintable(relay.errorText()));
        DevServiceProcess refused { { "--upstream", upstream.rootUrl() + "/v1", "--upstream-key", "sk-wrong" } };
        QVERIFY2(refused.start(), qPrintable(refused.errorText()));

        const QString question = QStringLiteral("Relay this, please");
        const QString user = newUser();
        // Expected text from the fixture's own service; the built-in model's reply depends only on
        // the request, so the upstream produces the same text.
        const QString expected = str(call(port(), "chat", chatBody(question, user), user).payload, "respContent");
        QVERIFY(expected.contains(question));

        // Each relay service keeps its own accounts, so a user is registered there; the first two
        // calls' results are ignored, and any failure shows up as an empty id later.
        const QString relayUser = [&] {
            const std::string email = "relay@example.org";
            call(relay.port(), "checkEmail", { { "email", email } });
            call(relay.port(), "checkEmailCode", { { "netEmail", email }, { "code", relay.waitForCode("relay@example.org").toStdString() } });
            return str(call(relay.port(), "register", { { "netEmail", email }, { "password", "p" }, { "name", "R" } }).payload, "userId");
        }();
        const auto http = exchange(relay.port(), "POST", "/stream/chat", serviceHeaders(relayUser), encipheredBody(chatBody(question, relayUser)));
        QVERIFY(http.complete);
        QString streamed;
        for (qsizetype i = 0; i + 1 < http.chunks.size(); ++i)
            streamed += QString::fromStdString(json::parse(http.chunks[i].mid(8).toStdString())["choices"][0]["delta"]["content"].get<std::string>());
        // The upstream's reply ends with its echo of the model the relay asked for.
        QCOMPARE(streamed, expected + QStringLiteral("\n\n_model: gpt-3.5-turbo · temperature: default_"));
        // The relayed stream ends with the service's own end record.
        QVERIFY(json::parse(http.chunks.last().toStdString()).contains("norvo_e"));

        const QString refusedUser = [&] {
            const std::string email = "refused@example.org";
            call(refused.port(), "checkEmail", { { "email", email } });
            call(refused.port(), "checkEmailCode", { { "netEmail", email }, { "code", refused.waitForCode("refused@example.org").toStdString() } });
            return str(call(refused.port(), "register", { { "netEmail", email }, { "password", "p" }, { "name", "R" } }).payload, "userId");
        }();
        // The upstream's 401 becomes envelope code 500 with a message containing 401.
        const auto failed = call(refused.port(), "chat", chatBody(question, refusedUser), refusedUser);
        QCOMPARE(failed.code, 500);
        QVERIFY2(failed.msg.contains("401"), qPrintable(failed.msg));
    }

    void hostedPages_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("terms") << QByteArray("/policy.txt/terms-norvo.htm");
        QTest::newRow("privacy") << QByteArray("/policy.txt/privacy-norvo.htm");
    }

    void hostedPages()
    {
        QFETCH(QByteArray, path);
        const auto http = exchange(port(), "GET", path);
        QCOMPARE(http.status, 200);
        // Served as HTML with a fixed phrase in the body.
        QVERIFY(http.headers.contains("text/html"));
        QVERIFY(http.body.contains("development service"));
    }
};

// Runs the test class without a GUI application; the moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDevService)
#include "tst_devservice.moc"
