// The personal page, the account screen and the own-key screen against the development service:
// binding and choosing an own key (which must never reach a file of the application), refreshes,
// sign-out, name change and account deletion.

#include "ServiceAccount.h"
#include "DevServiceProcess.h"
#include "RequestChannelHost.h"

#include "channel/ChannelMessenger.h"
#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "database/ChatConversationProvider.h"
#include "database/PromptProvider.h"
#include "event/AppEvents.h"
#include "event/EventBus.h"
#include "network/Api.h"
#include "pages/personal/ChargeAppKeyPageState.h"
#include "pages/personal/PersonalChangeNamePageState.h"
#include "pages/personal/PersonalPageState.h"
#include "shell/Dialogs.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ToastUtil.h"
#include "shell/XLoading.h"
#include "shell/XRouter.h"

#include <QDirIterator>
#include <QtTest>

namespace {

const QString ownKey = QStringLiteral("sk-personal-e2e-Qx7Lm2Vb9Tz");

XRouter &router() { return XRouter::router(); }

// The confirmation on top: its message, and confirming or cancelling it.
QString topAlertMessage()
{
    const int count = Dialogs::instance().count();
    return count > 0 ? Dialogs::instance().panel(count - 1).value("message").toString() : QString();
}
void answerTopAlert(bool confirm)
{
    const int id = Dialogs::instance().panel(Dialogs::instance().count() - 1).value("panelId").toInt();
    if (confirm)
        Dialogs::instance().confirm(id);
    else
        Dialogs::instance().close(id);
}

} // namespace

class TestPersonal : public QObject {
    Q_OBJECT

private:
    DevServiceProcess service{{QStringLiteral("--pace-ms"), QStringLiteral("0"), QStringLiteral("--openai-key"), ownKey}};
    std::unique_ptr<RequestChannelHost> host;
    int nextAddress = 0;
    QList<bool> loginEvents;

    // A new account, signed in, with its user information loaded.
    bool signUp(const QString &name = QStringLiteral("Grace"))
    {
        const QString email =
            QStringLiteral("personal.%1.%2@example.org").arg(QCoreApplication::applicationPid()).arg(++nextAddress);
        const QString userId = registerAccount(service, email, "pass-1234", name);
        if (userId.isEmpty())
            return false;
        LoginManager::instance().saveUserId(userId);
        LoginManager::instance().saveToken(userId);
        auto info = await<UserInfoModel>([](auto done) { Api::getUserInfo(done); });
        if (!info)
            return false;
        LoginManager::instance().saveUser(*info);
        return true;
    }

    // One prompt and one chat of the signed-in user, stored locally as the screens store them.
    bool storePromptAndChat()
    {
        auto added = await<BaseModel>([](auto done) { Api::addPrompts("Tone", "Friendly", "Be friendly.", done); });
        if (!added || added->respCode != "1")
            return false;
        auto prompts = await<PromptInfoModel>([](auto done) { Api::syncPrompts(QString(), done); });
        if (!prompts)
            return false;
        PromptProvider().syncPromptList2Db(*prompts);
        auto chat = await<AddChatModel>([](auto done) { Api::addChat("Kept chat", QString(), done); });
        if (!chat)
            return false;
        auto chats = await<SyncChatListModel>([](auto done) { Api::syncChatList(QString(), done); });
        return chats && ChatConversationProvider().syncChatList2Db(chats).size() == 1
            && PromptProvider().getUserPromptList().size() == 1;
    }

    // Every file under `folder` whose bytes contain `text` (as UTF-8 or UTF-16).
    static QStringList filesHolding(const QString &folder, const QString &text)
    {
        QStringList found;
        const QByteArray utf8 = text.toUtf8();
        const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            if (bytes.contains(utf8) || bytes.contains(utf16))
                found.append(file.fileName());
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        qputenv("NORVO_SERVICE_URL", service.serviceUrl().toUtf8());
        qputenv("NORVO_OPENAI_URL", service.rootUrl().toUtf8());
        // The folders are emptied first: without them (a run outside CTest) that would empty the
        // current folder instead.
        QVERIFY2(!qEnvironmentVariable("NORVO_CONFIG_DIR").isEmpty() && !qEnvironmentVariable("NORVO_DOCUMENTS_DIR").isEmpty(),
                 "run through CTest, which sets NORVO_CONFIG_DIR and NORVO_DOCUMENTS_DIR");
        QDir(qEnvironmentVariable("NORVO_CONFIG_DIR")).removeRecursively();
        QDir(qEnvironmentVariable("NORVO_DOCUMENTS_DIR")).removeRecursively();
        CacheManager::instance().initCache();
        QVERIFY(NorvoLocalManager::loadLocalValues());
        NorvoLocalManager::of().setLanguageCode("en");
        host = std::make_unique<RequestChannelHost>(ChannelMessenger::instance(), service.rootUrl(),
                                                    [] { return std::string(); });
        EventBusUtil::getInstance().on<LoginEvent>(this, [this](const LoginEvent &e) { loginEvents.append(e.loginStatus); });
    }

    void init()
    {
        service.resetControls();
        router().resetForTesting();
        router().go("home");
        loginEvents.clear();
        XLoading::hide();
        ToastUtil::show(QStringLiteral("(no toast yet)"));
        PromptProvider().clearPrompt(); // the prompt table holds one user's prompts at a time
        QVERIFY(signUp());
    }

    void cleanup()
    {
        while (Dialogs::instance().count() > 0)
            Dialogs::instance().closeTop();
    }

    void boundKeyIsChosenAndNeverWrittenToAFile()
    {
        PersonalPageState personal;
        personal.setRouteKey(router().pages().last().key);
        QVERIFY(!personal.hasAppKey());
        QVERIFY(!personal.appKeyInUse());
        QVERIFY(storePromptAndChat()); // the database file exists and holds the user's data

        personal.openChargeAppKey();
        QCOMPARE(router().location(), QString("/chargeAppKeyName?channelType=2"));
        ChargeAppKeyPageState keyPage;
        keyPage.setParams(router().pages().last().params);
        keyPage.setProperty("routeKey", router().pages().last().key);
        QSignalSpy closeRequested(&keyPage, &ChargeAppKeyPageState::sheetCloseRequested);
        keyPage.submit(ownKey);
        QTRY_COMPARE_WITH_TIMEOUT(closeRequested.size(), 1, 10000);
        keyPage.sheetClosed(); // what the view reports when the sheet has gone
        // The screen closes and the page reloads the user information: the key row appears.
        QTRY_COMPARE_WITH_TIMEOUT(personal.maskedAppKey(), PersonalPageState::appKeyDoSL(ownKey), 10000);
        QCOMPARE(router().location(), QString("/home"));
        QVERIFY(personal.hasAppKey());
        QVERIFY(!personal.appKeyInUse()); // binding does not switch the source
        QCOMPARE(LoginManager::instance().getUsedChatGptKey(), QString());

        personal.selectCharOrAppKey(false);
        QTRY_VERIFY_WITH_TIMEOUT(personal.appKeyInUse(), 10000);
        QCOMPARE(LoginManager::instance().userInfo()->tokenUseType, QString("2"));
        QCOMPARE(LoginManager::instance().getUsedChatGptKey(), ownKey);
        QVERIFY(!XLoading::isShowing());

        // The session ends as the process would: preferences written, database in use.
        QVERIFY(CacheManager::instance().prefs()->flush());
        QVERIFY(!PromptProvider().getUserPromptList().isEmpty());
        QCOMPARE(filesHolding(qEnvironmentVariable("NORVO_CONFIG_DIR"), ownKey), QStringList());
        QCOMPARE(filesHolding(qEnvironmentVariable("NORVO_DOCUMENTS_DIR"), ownKey), QStringList());
        QVERIFY(QFile::exists(QDir(qEnvironmentVariable("NORVO_DOCUMENTS_DIR")).filePath("norvo2.db")));

        // Deleting the key in use: the add row returns and chats go through the service again.
        personal.addOrDeleteAppKey();
        QCOMPARE(topAlertMessage(), NorvoLocalManager::of().personalDeleteAlertContent());
        answerTopAlert(true);
        QTRY_VERIFY_WITH_TIMEOUT(!personal.hasAppKey(), 10000);
        QCOMPARE(LoginManager::instance().getUsedChatGptKey(), QString());
        QVERIFY(personal.appKeyInUse()); // the source stays "2" without a key: the add row shows
    }

    void refreshTriggers()
    {
        PersonalPageState personal;
        personal.setRouteKey(router().pages().last().key);
        QSignalSpy reloads(&LoginManager::instance(), &LoginManager::userInfoChanged);
        QTRY_COMPARE_WITH_TIMEOUT(reloads.size(), 1, 10000); // 50 ms after creation

        // Another tab: nothing. The personal tab: one reload.
        EventBusUtil::getInstance().post(TabBarSelectEvent(0));
        QTRY_COMPARE(personal.currentIndex(), 0);
        router().push("changeName");
        router().pop(); // a screen above closed while another tab is shown: nothing
        EventBusUtil::getInstance().post(TabBarSelectEvent(2));
        QTRY_COMPARE_WITH_TIMEOUT(reloads.size(), 2, 10000);

        // A confirmation closed with cancel: nothing. A screen above closing: one reload.
        personal.signOut();
        answerTopAlert(false);
        router().push("changeName");
        router().pop();
        QTRY_COMPARE_WITH_TIMEOUT(reloads.size(), 3, 10000);
        QVERIFY(LoginManager::instance().isUserLogin());
        QVERIFY(!personal.loading());
        QCOMPARE(reloads.size(), 3);
    }

    void signOutClearsTheSessionAndPromptsButKeepsChats()
    {
        QVERIFY(storePromptAndChat());
        const QString userId = LoginManager::instance().getUserId();
        PersonalPageState personal;
        personal.signOut();
        QCOMPARE(topAlertMessage(), NorvoLocalManager::of().personalLogOutTitle());
        answerTopAlert(true);
        QTRY_COMPARE(loginEvents, QList<bool>({false}));
        PreferencesStore *prefs = CacheManager::instance().prefs();
        QVERIFY(!prefs->contains("user_id"));
        QVERIFY(!prefs->contains("user_token"));
        QVERIFY(!LoginManager::instance().userInfo());
        QVERIFY(PromptProvider().getUserPromptList().isEmpty());
        QCOMPARE(PromptProvider().getTimestamp(), QString());
        QCOMPARE(personal.userName(), QString());
        // The chats stay in the file: the same user sees them again.
        LoginManager::instance().saveUserId(userId);
        QCOMPARE(ChatConversationProvider().syncChatList2Db(std::nullopt).size(), size_t(1));
    }

    void failedAccountDeletionKeepsEverything()
    {
        QVERIFY(storePromptAndChat());
        const QString userId = LoginManager::instance().getUserId();
        router().push("changeName");
        PersonalChangeNamePageState account;
        account.setProperty("routeKey", router().pages().last().key);
        QVERIFY(service.control(R"({"fail":500})"));
        account.deleteAccount();
        QCOMPARE(topAlertMessage(), NorvoLocalManager::of().personalCancellationTitle());
        answerTopAlert(true);
        QTRY_COMPARE_WITH_TIMEOUT(ToastUtil::instance().text(), NorvoLocalManager::of().accountDeleteErrTips(), 10000);
        QVERIFY(!XLoading::isShowing());
        QCOMPARE(LoginManager::instance().getUserId(), userId);
        QCOMPARE(LoginManager::instance().getToken(), userId);
        QVERIFY(LoginManager::instance().userInfo().has_value());
        QCOMPARE(PromptProvider().getUserPromptList().size(), 1);
        QCOMPARE(ChatConversationProvider().syncChatList2Db(std::nullopt).size(), size_t(1));
        QCOMPARE(router().location(), QString("/changeName"));
        QVERIFY(loginEvents.isEmpty());

        // Once the service answers, the account is gone locally too and the screen closes.
        QVERIFY(service.resetControls());
        account.deleteAccount();
        answerTopAlert(true);
        QTRY_COMPARE_WITH_TIMEOUT(loginEvents, QList<bool>({false}), 10000);
        QVERIFY(!LoginManager::instance().isUserLogin());
        QVERIFY(!LoginManager::instance().userInfo());
        QVERIFY(PromptProvider().getUserPromptList().isEmpty());
        QTRY_COMPARE(router().location(), QString("/home"));
    }

    void nameChangeShowsAtOnce()
    {
        PersonalChangeNamePageState account;
        PersonalPageState personal;
        QCOMPARE(account.userName(), QString("Grace"));
        QSignalSpy editorClosed(&account, &PersonalChangeNamePageState::editorCloseRequested);

        account.changeNick(QString());
        QCOMPARE(ToastUtil::instance().text(), NorvoLocalManager::of().loginKeyNullTips());
        QVERIFY(!XLoading::isShowing());

        account.changeNick(" Ada  Lovelace ");
        QVERIFY(XLoading::isShowing());
        QTRY_COMPARE_WITH_TIMEOUT(account.userName(), QString(" Ada  Lovelace "), 10000);
        QCOMPARE(editorClosed.size(), 1);
        QVERIFY(!XLoading::isShowing());
        QVERIFY(personal.userName().remove(QChar(0x200B)).contains("Ada  Lovelace"));
        // The service kept the text exactly as typed.
        const auto info = await<UserInfoModel>([](auto done) { Api::getUserInfo(done); });
        QVERIFY(info);
        QCOMPARE(info->userName, QString(" Ada  Lovelace "));
    }

    void userWithoutEmailSeesTheStoredUserId()
    {
        UserInfoModel info = *LoginManager::instance().userInfo();
        const QString email = info.netEmail;
        QVERIFY(!email.isEmpty());
        PersonalPageState personal;
        QCOMPARE(personal.accountText(), email);
        info.netEmail.clear();
        LoginManager::instance().saveUser(info);
        QCOMPARE(personal.accountText(), LoginManager::instance().getUserId());
    }
};

QTEST_MAIN(TestPersonal)
#include "tst_personal_e2e.moc"
