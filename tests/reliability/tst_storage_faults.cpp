// Storage faults on screen, against the development service: an unusable database file at start
// (told, left untouched, kept aside only on the user's choice), messages the database refuses
// (read-only, full disk, a missing table: the banner, and the messages written once it heals),
// an unreadable stored row, and the stored chat list while the service is silent.
//
// The read-only and full disks are small tmpfs mounts (root ignores file modes, so a mount is the
// one fault that binds it); where the test may not mount, those cases are skipped with the reason.

#include "DevServiceProcess.h"
#include "OffscreenQuickWindow.h"
#include "ServiceAccount.h"

#include "core/CacheManager.h"
#include "core/LoginManager.h"
#include "database/ChatDBManager.h"
#include "database/ChatTables.h"
#include "database/MessageProvider.h"
#include "database/UnsavedMessages.h"
#include "network/Api.h"
#include "shell/DatabaseNotice.h"
#include "shell/Dialogs.h"
#include "shell/NorvoLocalManager.h"
#include "shell/ShellSetup.h"
#include "shell/ToastUtil.h"
#include "shell/XRouter.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <sys/mount.h>

namespace {

constexpr int serviceWait = 20000; // ms; the machine that runs the suite may be busy
const QString chatName = QStringLiteral("Faults");

// Runs SQL on `file` through a connection of its own; the first column of each row.
QStringList sqlColumn(const QString &file, const QString &statement)
{
    QStringList values;
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK) {
        sqlite3_exec(
            db, statement.toUtf8().constData(),
            [](void *out, int, char **row, char **) {
                static_cast<QStringList *>(out)->append(row[0] ? QString::fromUtf8(row[0]) : QStringLiteral("NULL"));
                return 0;
            },
            &values, nullptr);
    }
    sqlite3_close(db);
    return values;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A tmpfs mounted on a folder for the life of the object.
class TmpfsMount {
public:
    TmpfsMount(const QString &folder, const QByteArray &options) : m_folder(folder)
    {
        QDir().mkpath(folder);
        if (::mount("tmpfs", folder.toUtf8().constData(), "tmpfs", 0, options.constData()) == 0)
            m_mounted = true;
        else
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount2(m_folder.toUtf8().constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }
    // Makes the whole file system read-only, or writable again.
    bool setReadOnly(bool readOnly)
    {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        if (::mount(nullptr, m_folder.toUtf8().constData(), nullptr, flags, nullptr) == 0)
            return true;
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_error;
};

// Fills the file system of `folder` to the last byte with the file `filler`.
bool fillUp(const QString &filler)
{
    QFile file(filler);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'f');
    while (file.write(block) == block.size() && file.flush()) {
    }
    return true;
}

} // namespace

class StorageFaultsTest : public QObject {
    Q_OBJECT

private:
    DevServiceProcess service{{QStringLiteral("--pace-ms"), QStringLiteral("0")}};
    QTemporaryDir home;
    QString userId;
    std::unique_ptr<OffscreenQuickWindow> view;
    int documentsCount = 0;

    // A documents folder of its own for one test.
    QString newDocuments()
    {
        const QString folder = home.filePath(QStringLiteral("documents-%1").arg(++documentsCount));
        QDir().mkpath(folder);
        return folder;
    }

    // A new start of the application's caches over the documents folder `documents`.
    void startWith(const QString &documents)
    {
        view.reset();
        qputenv("NORVO_DOCUMENTS_DIR", documents.toUtf8());
        CacheManager::instance().initCache(home.filePath("preferences.ini"));
        LoginManager::instance().saveUserId(userId);
        LoginManager::instance().saveToken(userId);
    }

    bool openAt(const QString &route)
    {
        view.reset();
        XRouter::router().resetForTesting();
        XRouter::router().go(route);
        view = std::make_unique<OffscreenQuickWindow>(QSize(1080, 720));
        if (!view->load()) {
            qWarning() << view->errorText();
            return false;
        }
        return true;
    }

    QQuickItem *shownItem(const QString &name) const { return OffscreenQuickWindow::findShown(view->contentItem(), name); }

    QQuickItem *row(const QString &name) const
    {
        QQuickItem *list = view->findItem(QStringLiteral("chatList"));
        if (!list)
            return nullptr;
        for (QQuickItem *item : OffscreenQuickWindow::collect(list, "QQuickItem")) {
            if (item->objectName() != QLatin1String("chatRow") || !item->isVisible())
                continue;
            QString shownName = item->property("chatName").toString();
            shownName.remove(QChar(0x200b));
            if (shownName.trimmed() == name)
                return item;
        }
        return nullptr;
    }

    QQuickItem *conversation() const { return shownItem(QStringLiteral("conversation")); }
    int messageCount() const
    {
        QQuickItem *list = conversation();
        return list ? list->property("count").toInt() : -1;
    }
    QQuickItem *newest() const
    {
        QQuickItem *list = conversation();
        QQuickItem *item = nullptr;
        if (list)
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 0));
        return item;
    }

    void openTheChat()
    {
        QTRY_VERIFY_WITH_TIMEOUT(row(chatName), serviceWait);
        view->click(row(chatName));
        QTRY_VERIFY(shownItem("input"));
    }

    void sendQuestion(const QString &text)
    {
        QQuickItem *input = shownItem("input");
        QVERIFY(input);
        view->click(input);
        QTRY_VERIFY(input->hasActiveFocus());
        view->type(text);
        view->key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(newest() && OffscreenQuickWindow::findShown(newest(), "tipsLine") && newest()->property("text").toString().contains(text),
                                 serviceWait);
    }

    // The texts of the chat's stored messages, oldest first.
    static QStringList storedTexts(const QString &file)
    {
        QStringList texts;
        for (const QString &json : sqlColumn(file, "SELECT msg FROM chat_detail ORDER BY id")) {
            ChatMessageRead read = ChatMessage::fromJson(json.toUtf8());
            texts << (read ? read.message->text : QStringLiteral("<unreadable>"));
        }
        return texts;
    }

    // Saves what the window shows for a look, when NORVO_SCREENSHOT_DIR names a folder.
    void screenshot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("NORVO_SCREENSHOT_DIR");
        if (!folder.isEmpty() && QDir().mkpath(folder))
            view->window()->grabWindow().save(QDir(folder).filePath(name + ".png"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        QString textsError;
        QVERIFY2(ShellSetup::loadTexts(&textsError), qPrintable(textsError)); // as the window will
        QVERIFY2(service.start(), qPrintable(service.errorText()));
        qputenv("NORVO_SERVICE_URL", service.serviceUrl().toUtf8());
        qputenv("NORVO_OPENAI_URL", service.rootUrl().toUtf8());
        qputenv("NORVO_DOCUMENTS_DIR", newDocuments().toUtf8());
        CacheManager::instance().initCache(home.filePath("preferences.ini"));
        const QString email = QStringLiteral("storage.%1@example.org").arg(QCoreApplication::applicationPid());
        userId = registerAccount(service, email, "storage pass", "Storage");
        QVERIFY(!userId.isEmpty());
        LoginManager::instance().saveUserId(userId);
        LoginManager::instance().saveToken(userId);
        auto added = await<AddChatModel>([](auto done) { Api::addChat(chatName, "", done); });
        QVERIFY(added && added->respCode == "1");
    }

    void init()
    {
        UnsavedMessages::instance().clearForTesting();
        QVERIFY(service.resetControls());
    }

    void cleanup()
    {
        while (Dialogs::instance().count() > 0)
            Dialogs::instance().closeTop();
        view.reset();
    }

    // A file that cannot be used is told at start (what, where, left untouched), and stays byte
    // for byte until the user chooses to keep it aside; no chat can be added meanwhile.
    void unusableFileIsToldAndKeptAsideOnlyByChoice_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QString>("reason");
        NorvoLocalManager &texts = NorvoLocalManager::of();
        QTest::newRow("garbage") << QByteArray("garbage") << texts.databaseReasonDamaged();
        QTest::newRow("cut short") << QByteArray("truncated") << texts.databaseReasonDamaged();
        QTest::newRow("newer version") << QByteArray("newer") << texts.databaseReasonNewer().arg(2);
        QTest::newRow("a folder") << QByteArray("folder") << texts.databaseReasonFolder();
        QTest::newRow("main table missing") << QByteArray("no-chat-table")
                                            << texts.databaseReasonMissingTable().arg("chat_conversation");
    }
    void unusableFileIsToldAndKeptAsideOnlyByChoice()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QString, reason);
        const QString documents = newDocuments();
        const QString file = QDir(documents).filePath("norvo2.db");
        startWith(documents);
        if (setup == "garbage") {
            QFile garbage(file);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray("not a database, only text\n").repeated(200));
        } else if (setup == "folder") {
            QVERIFY(QDir().mkpath(file));
        } else {
            // A real file of ours, with messages, changed behind the application's back.
            for (int i = 0; i < 30; ++i) {
                const ChatMessage message{{"111"}, {}, QStringLiteral("m%1").arg(i), {}, ChatMessageType::text, QString(300, 'o')};
                MessageProvider("old-chat").insertMessage(message, {});
            }
            CacheManager::instance().db()->closeConnection();
            if (setup == "truncated")
                QVERIFY(QFile(file).resize(QFileInfo(file).size() / 2));
            else if (setup == "newer")
                sqlColumn(file, "PRAGMA user_version = 2");
            else
                sqlColumn(file, "DROP TABLE chat_conversation");
        }
        startWith(documents); // the next start finds it
        const QByteArray before = bytesOf(file);
        QVERIFY(DatabaseNotice::reportToStandardError());

        // The start: the splash, then home with the notice over it.
        QVERIFY(openAt("splash"));
        QQuickItem *notice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((notice = shownItem("alertPanel")), serviceWait);
        const QString message = notice->property("message").toString();
        QVERIFY2(message.contains(QDir::toNativeSeparators(file)), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(notice->property("title").toString(), NorvoLocalManager::of().databaseUnusableTitle());
        QCOMPARE(shownItem("alertConfirm")->property("text").toString(), NorvoLocalManager::of().databaseKeepAside());
        if (setup == "garbage")
            screenshot("database-notice");

        // "Not now": nothing moves, nothing is written.
        view->click(shownItem("alertCancel"));
        QTRY_COMPARE(Dialogs::instance().count(), 0);
        QCOMPARE(bytesOf(file), before);

        // A new chat cannot be stored, so it is not made on the service: the notice comes back.
        view->click(view->findItem("addButton"));
        QTRY_VERIFY(shownItem("alertPanel"));
        QVERIFY(!shownItem("nameField"));
        QCOMPARE(bytesOf(file), before);
        QVERIFY(QFileInfo(file).isDir() == (setup == "folder"));

        // The choice: the file goes aside unchanged, and the list fills from the service.
        view->click(shownItem("alertConfirm"));
        QStringList kept;
        QTRY_COMPARE((kept = QDir(documents).entryList({"norvo2.db.unusable-*"}, QDir::AllEntries | QDir::NoDotAndDotDot)).size(), 1);
        QTRY_COMPARE(Dialogs::instance().count(), 0);
        const QString keptPath = QDir(documents).filePath(kept.front());
        QCOMPARE(bytesOf(keptPath), before);
        QCOMPARE(QFileInfo(keptPath).isDir(), setup == "folder");
        QVERIFY(ToastUtil::instance().text().contains(QDir::toNativeSeparators(keptPath)));
        QTRY_VERIFY_WITH_TIMEOUT(row(chatName), serviceWait);
        QCOMPARE(sqlColumn(file, "PRAGMA user_version"), QStringList{"1"});
    }

    // The database refuses messages: the chat goes on, the banner says why for as long as it
    // lasts, and the messages said meanwhile are written in order once it takes them again.
    void refusedMessagesWaitUntilTheStorageHeals_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<bool>("healByRetry"); // else by the next message
        QTest::addColumn<QString>("reason");
        NorvoLocalManager &texts = NorvoLocalManager::of();
        QTest::newRow("read-only disk") << QByteArray("read-only") << true << texts.storageReasonReadOnly();
        QTest::newRow("full disk") << QByteArray("full") << false << texts.storageReasonDiskFull();
        QTest::newRow("message table missing") << QByteArray("no-table") << true << texts.storageReasonUnusable();
    }
    void refusedMessagesWaitUntilTheStorageHeals()
    {
        QFETCH(QByteArray, fault);
        QFETCH(bool, healByRetry);
        QFETCH(QString, reason);
        const QString documents = newDocuments();
        const QString file = QDir(documents).filePath("norvo2.db");
        std::unique_ptr<TmpfsMount> disk;
        if (fault != "no-table") {
            disk = std::make_unique<TmpfsMount>(documents, fault == "full" ? "size=256k" : "size=4m");
            if (!disk->mounted())
                QSKIP(qPrintable("a tmpfs cannot be mounted here (" + disk->error() + "); the test needs CAP_SYS_ADMIN"));
        }
        startWith(documents);
        QVERIFY(openAt("home"));
        openTheChat();
        QTRY_COMPARE(messageCount(), 1); // the welcome message, stored
        QCOMPARE(storedTexts(file).size(), 1);
        QVERIFY(!shownItem("unsavedBanner"));

        const QString filler = QDir(documents).filePath("filler");
        if (fault == "read-only") {
            CacheManager::instance().db()->closeConnection(); // a file open for writing keeps the disk writable
            QVERIFY2(disk->setReadOnly(true), qPrintable(disk->error()));
        } else if (fault == "full") {
            QVERIFY(fillUp(filler));
        } else {
            sqlColumn(file, "DROP TABLE chat_detail");
        }

        sendQuestion("Is this kept?");
        QQuickItem *banner = nullptr;
        QTRY_VERIFY((banner = shownItem("unsavedBanner")));
        QCOMPARE(shownItem("unsavedBannerTitle")->property("text").toString(), NorvoLocalManager::of().storageNotSavingTitle());
        const QString shownReason = shownItem("unsavedBannerReason")->property("text").toString();
        QVERIFY2(shownReason.startsWith(reason), qPrintable(shownReason));
        QVERIFY2(shownReason.contains("2"), qPrintable(shownReason)); // the question and the reply wait
        QCOMPARE(UnsavedMessages::instance().count(), 2);
        if (fault == "full")
            screenshot("unsaved-banner");
        QCOMPARE(messageCount(), 3); // the chat shows them all the same

        // The storage heals.
        if (fault == "read-only")
            QVERIFY2(disk->setReadOnly(false), qPrintable(disk->error()));
        else if (fault == "full")
            QVERIFY(QFile::remove(filler));
        else
            sqlColumn(file, ChatDetailData::table().createStatement());

        QStringList expected{NorvoLocalManager::of().welcomeMessage(), "Is this kept?"};
        if (healByRetry) {
            view->click(shownItem("unsavedRetry"));
        } else {
            sendQuestion("And this?");
            expected << "And this?";
        }
        QTRY_VERIFY(!shownItem("unsavedBanner"));
        QCOMPARE(UnsavedMessages::instance().count(), 0);
        QStringList stored = storedTexts(file);
        if (fault == "no-table")
            stored.prepend(NorvoLocalManager::of().welcomeMessage()); // went with the dropped table
        QCOMPARE(stored.size(), healByRetry ? 3 : 5);
        QCOMPARE(stored.at(0), expected.at(0));
        QCOMPARE(stored.at(1), expected.at(1));
        QVERIFY(stored.at(2).contains("Is this kept?")); // the reply echoes the question
        if (!healByRetry)
            QCOMPARE(stored.at(3), expected.at(2));
        view.reset();
        CacheManager::instance().db()->closeConnection(); // the mount goes next
    }

    // A stored row that cannot be read is left out; the rest of the chat shows.
    void anUnreadableRowHidesNothingElse()
    {
        const QString documents = newDocuments();
        const QString file = QDir(documents).filePath("norvo2.db");
        startWith(documents);
        QVERIFY(openAt("home"));
        openTheChat();
        QTRY_COMPARE(messageCount(), 1);
        sendQuestion("Before the damage");
        QCOMPARE(storedTexts(file).size(), 3);
        const QString chatId = sqlColumn(file, "SELECT uuid FROM chat_detail LIMIT 1").value(0);
        QVERIFY(!chatId.isEmpty());
        sqlColumn(file, QStringLiteral("INSERT INTO chat_detail (uuid, msg, msg_id, msg_type) "
                                       "VALUES ('%1', '{\"id\": broken', 'bad', 'text')")
                            .arg(chatId));

        QVERIFY(openAt("home"));
        openTheChat();
        QTRY_COMPARE(messageCount(), 3); // welcome, question, reply; the broken row left out
        // The newest row's delegate is made when the list lays it out, which may come later.
        QTRY_VERIFY(newest() && newest()->property("text").toString().contains("Before the damage"));
    }

    // The service takes its time at start: the stored chats show at once, marked as syncing.
    void storedChatsShowWhileTheServiceIsSilent()
    {
        const QString documents = newDocuments();
        startWith(documents);
        QVERIFY(openAt("home"));
        QTRY_VERIFY_WITH_TIMEOUT(row(chatName), serviceWait); // stored by a first synchronisation
        QTRY_COMPARE(view->findItem("title")->property("text").toString(), NorvoLocalManager::of().chatListTitle());

        QVERIFY(service.control(R"({"delayMs": 60000})"));
        startWith(documents); // a new start
        QVERIFY(openAt("home"));
        QTRY_VERIFY(row(chatName));
        // Shown while the reply is still on its way.
        QCOMPARE(view->findItem("title")->property("text").toString(), NorvoLocalManager::of().chatListSync());
        QVERIFY(!shownItem("emptyView"));
    }
};

QTEST_MAIN(StorageFaultsTest)

#include "tst_storage_faults.moc"
