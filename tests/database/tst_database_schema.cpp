#include "DatabaseFixture.h"

#include "database/ChatConversationProvider.h"
#include "database/ChatDBManager.h"
#include "database/DatabaseError.h"
#include "database/DateTimeText.h"
#include "database/MessageProvider.h"
#include "database/PromptProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTest>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

// The schema as the file must hold it (SQLite keeps each statement without "IF NOT EXISTS" and
// without the final ";"; AUTOINCREMENT adds "sqlite_sequence").
const QStringList expectedSchema{
    "CREATE TABLE IF NOT EXISTS \"chat_conversation\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "\"chat_id\" TEXT UNIQUE, \"chat_name\" TEXT, \"prompt_id\" TEXT, \"user_id\" TEXT NOT NULL, \"max_tokens\" "
    "INTEGER NOT NULL DEFAULT 1000, \"use_context\" INTEGER DEFAULT TRUE, \"last_short_msg\" TEXT, \"type\" TEXT, "
    "\"ext\" TEXT, \"createTime\" TEXT NOT NULL DEFAULT (datetime('now', 'localtime')), \"updateTime\" TEXT NOT NULL "
    "DEFAULT (datetime('now', 'localtime')));",
    "CREATE TABLE sqlite_sequence(name,seq)",
    "CREATE TABLE IF NOT EXISTS \"chat_detail\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"uuid\" TEXT NOT "
    "NULL, \"msg\" TEXT, \"msg_id\" TEXT, \"msg_type\" TEXT, \"ext\" TEXT, \"createTime\" TEXT NOT NULL DEFAULT "
    "(datetime('now', 'localtime')), \"updateTime\" TEXT NOT NULL DEFAULT (datetime('now', 'localtime')));",
    "CREATE INDEX IF NOT EXISTS chat_uuid ON chat_detail (uuid)",
    "CREATE TABLE IF NOT EXISTS \"chat_timestamp\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"timestamp\" "
    "TEXT, \"timestamp_type\" TEXT, \"ext\" TEXT, \"createTime\" TEXT NOT NULL DEFAULT (datetime('now', "
    "'localtime')), \"updateTime\" TEXT NOT NULL DEFAULT (datetime('now', 'localtime')));",
    "CREATE TABLE IF NOT EXISTS \"prompt_list\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"prompt_id\" "
    "TEXT, \"prompt_title\" TEXT, \"prompt_desc\" TEXT, \"prompt_content\" TEXT, \"prompt_num\" TEXT, \"ext\" TEXT, "
    "\"createTime\" TEXT NOT NULL DEFAULT (datetime('now', 'localtime')), \"updateTime\" TEXT NOT NULL DEFAULT "
    "(datetime('now', 'localtime')));",
};

QString normalised(QString sql)
{
    sql.replace(" IF NOT EXISTS", "");
    if (sql.endsWith(';'))
        sql.chop(1);
    return sql;
}

ChatDBManager &db()
{
    return *CacheManager::instance().db();
}

ChatConversationCompanion chat(const QString &chatId)
{
    ChatConversationCompanion row;
    row.chatId = chatId;
    row.userId = QStringLiteral("user-1");
    return row;
}

const QRegularExpression defaultTimeForm("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$");
const QRegularExpression applicationTimeForm("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} [+-]\\d\\d:\\d\\d$");

// A Norvo file with a few pages, written by the stores; the connection is closed afterwards so
// that the test can change the file behind the application's back.
void makeNorvoFile()
{
    for (int i = 0; i < 40; ++i)
        MessageProvider("c1").insertMessage(ChatMessage{{"111"}, {}, QStringLiteral("m%1").arg(i), {}, ChatMessageType::text,
                                                        QString(200, QLatin1Char('x'))},
                                            {});
    db().closeConnection();
}

} // namespace

class DatabaseSchemaTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_fixture.reset(); }

    void firstStatementCreatesTheSchema()
    {
        QVERIFY(!QFileInfo::exists(m_fixture.dbFile())); // building the object touched nothing
        QCOMPARE(ChatConversationProvider().getTimestamp(), QString());
        QVERIFY(QFileInfo::exists(m_fixture.dbFile()));

        QStringList stored;
        for (const QStringList &row : m_fixture.sql("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid"))
            stored << row.front();
        QStringList expected;
        for (const QString &sql : expectedSchema)
            expected << normalised(sql);
        QCOMPARE(stored, expected);
        QCOMPARE(m_fixture.sqlValue("PRAGMA user_version"), QString("1"));
    }

    void aSecondStartCreatesNothingAndKeepsTheRows()
    {
        db().chatConversation().insert(chat("c1"));
        const auto schema = m_fixture.sql("SELECT type, name, sql FROM sqlite_master");
        CacheManager::instance().initCache(m_fixture.homePath("preferences.ini")); // a new start
        QCOMPARE(db().chatConversation().select().size(), std::size_t(1));
        QCOMPARE(m_fixture.sql("SELECT type, name, sql FROM sqlite_master"), schema);
    }

    void aMissingDocumentsFolderIsCreated()
    {
        m_fixture.reset("not/yet/there");
        QVERIFY(!QFileInfo::exists(m_fixture.documents()));
        db().chatConversation().insert(chat("c1"));
        QVERIFY(QFileInfo(m_fixture.dbFile()).isFile()); // directly in that folder, no sub-folder
    }

    // Without NORVO_DOCUMENTS_DIR the file goes where the desktop keeps documents: the XDG user
    // directory of documents ($XDG_CONFIG_HOME/user-dirs.dirs), else ~/Documents.
    void theDocumentsFolderIsTheXdgUserDirectory_data()
    {
        QTest::addColumn<QByteArray>("userDirs"); // the line in user-dirs.dirs ("" = no such file)
        QTest::addColumn<QString>("expectedFolder"); // relative to the home folder
        QTest::newRow("named under $HOME") << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n") << "Dokumente";
        QTest::newRow("named by full path") << QByteArray("XDG_DOCUMENTS_DIR=\"<home>/papers/\u6587\u6863\"\n")
                                            << "papers/\u6587\u6863";
        QTest::newRow("no user-dirs.dirs") << QByteArray() << "Documents";
    }
    void theDocumentsFolderIsTheXdgUserDirectory()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, expectedFolder);
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", savedHome);
            qputenv("XDG_CONFIG_HOME", savedConfigHome);
        });
        const QString home = m_fixture.homePath("home");
        const QString configHome = m_fixture.homePath("home/.config");
        QVERIFY(QDir().mkpath(configHome));
        if (!userDirs.isEmpty()) {
            QFile file(QDir(configHome).filePath("user-dirs.dirs"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("# written by xdg-user-dirs-update\n" + userDirs.replace("<home>", home.toUtf8()));
        }
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
        qunsetenv("NORVO_DOCUMENTS_DIR");

        const QString expectedFile = QDir(home).filePath(expectedFolder + "/norvo2.db");
        QCOMPARE(ChatDBManager::defaultFilePath(), expectedFile);
        db().chatConversation().insert(chat("c1"));
        QVERIFY2(QFileInfo(expectedFile).isFile(), qPrintable(expectedFile));
    }

    void unusableFilesFailEveryOperationAndStayUntouched_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QString>("expectedError");
        QTest::newRow("not a database") << QByteArray("garbage") << "not a database";
        QTest::newRow("schema version 2") << QByteArray("version2") << "schema version 2";
        QTest::newRow("documents path is a file") << QByteArray("file-as-folder") << "cannot be created";
        QTest::newRow("cut short") << QByteArray("truncated") << "not a database or is damaged";
        QTest::newRow("a folder") << QByteArray("folder") << "is a folder";
        QTest::newRow("main table missing") << QByteArray("no-chat-table") << "lacks its table \"chat_conversation\"";
        QTest::newRow("read-only folder") << QByteArray("read-only") << "cannot be opened";
    }
    void unusableFilesFailEveryOperationAndStayUntouched()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QString, expectedError);
        if (setup == "garbage") {
            QFile file(m_fixture.dbFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("This is a text file that happens to be called norvo2.db.\n").repeated(100));
        } else if (setup == "version2") {
            m_fixture.sql("CREATE TABLE kept (x); INSERT INTO kept VALUES (42); PRAGMA user_version = 2;");
        } else if (setup == "file-as-folder") {
            QFile file(m_fixture.homePath("plain-file"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            qputenv("NORVO_DOCUMENTS_DIR", (file.fileName() + "/documents").toUtf8());
        } else if (setup == "truncated") {
            makeNorvoFile();
            QFile file(m_fixture.dbFile());
            QVERIFY(file.resize(file.size() / 2));
        } else if (setup == "folder") {
            QVERIFY(QDir().mkpath(m_fixture.dbFile()));
        } else if (setup == "no-chat-table") {
            makeNorvoFile();
            m_fixture.sql("DROP TABLE chat_conversation");
        } else if (setup == "read-only") {
            if (geteuid() == 0)
                QSKIP("file permissions do not bind the root account");
            QVERIFY(QFile::setPermissions(m_fixture.documents(), QFile::ReadOwner | QFile::ExeOwner));
        }
        const QByteArray before = m_fixture.fileBytes();

        const std::vector<std::function<void()>> operations{
            [] { ChatConversationProvider().getTimestamp(); },
            [] { ChatConversationProvider().syncChatList2Db(std::nullopt); },
            [] { MessageProvider("c1").latestMessage(); },
            [] { MessageProvider("c1").insertMessage(ChatMessage{{"111"}, {}, "m1"}, "short"); },
            [] { PromptProvider().getUserPromptList(); },
            [] { PromptProvider().clearPrompt(); },
        };
        for (const auto &operation : operations) {
            try {
                operation();
                QFAIL("an operation on an unusable database succeeded");
            } catch (const DatabaseError &error) {
                QVERIFY2(error.message().contains(expectedError), qPrintable(error.message()));
            }
        }
        QCOMPARE(m_fixture.fileBytes(), before);
        QVERIFY(!QFileInfo::exists(m_fixture.dbFile() + "-journal"));
        if (setup == "version2")
            QCOMPARE(m_fixture.sqlValue("SELECT x FROM kept"), QString("42"));
        QFile::setPermissions(m_fixture.documents(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // What is wrong with a file, found by reading it only; a new or empty file has no problem.
    void fileProblemsAreNamed_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<int>("kind"); // -1: none
        QTest::addColumn<QString>("detail");
        using Kind = DatabaseFileProblem::Kind;
        QTest::newRow("no file") << QByteArray("none") << -1 << "";
        QTest::newRow("empty file") << QByteArray("empty") << -1 << "";
        QTest::newRow("a Norvo file") << QByteArray("norvo") << -1 << "";
        QTest::newRow("text") << QByteArray("garbage") << int(Kind::notADatabase) << "";
        QTest::newRow("cut short") << QByteArray("truncated") << int(Kind::notADatabase) << "";
        QTest::newRow("header only") << QByteArray("header") << int(Kind::notADatabase) << "";
        QTest::newRow("newer") << QByteArray("version2") << int(Kind::newerVersion) << "2";
        QTest::newRow("a folder") << QByteArray("folder") << int(Kind::folder) << "";
        QTest::newRow("messages table missing") << QByteArray("no-detail-table") << int(Kind::missingTable) << "chat_detail";
    }
    void fileProblemsAreNamed()
    {
        QFETCH(QByteArray, setup);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        QFile file(m_fixture.dbFile());
        if (setup == "empty") {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
        } else if (setup == "norvo" || setup == "truncated" || setup == "header" || setup == "no-detail-table") {
            makeNorvoFile();
            if (setup == "truncated")
                QVERIFY(file.resize(file.size() - 1024));
            if (setup == "header")
                QVERIFY(file.resize(100));
            if (setup == "no-detail-table")
                m_fixture.sql("DROP TABLE chat_detail");
        } else if (setup == "garbage") {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("SQLite format 3").repeated(500));
            file.close();
        } else if (setup == "version2") {
            m_fixture.sql("CREATE TABLE kept (x); PRAGMA user_version = 2;");
        } else if (setup == "folder") {
            QVERIFY(QDir().mkpath(m_fixture.dbFile()));
        }
        const QByteArray before = m_fixture.fileBytes();
        const std::optional<DatabaseFileProblem> problem = DatabaseFileProblem::of(m_fixture.dbFile());
        QCOMPARE(problem.has_value(), kind >= 0);
        if (problem) {
            QCOMPARE(int(problem->kind), kind);
            QCOMPARE(problem->detail, detail);
            QCOMPARE(problem->path, m_fixture.dbFile());
            QVERIFY2(problem->describe().contains(m_fixture.dbFile()) && problem->describe().contains("left untouched"),
                     qPrintable(problem->describe()));
        }
        QCOMPARE(m_fixture.fileBytes(), before);
        QCOMPARE(QFileInfo::exists(m_fixture.dbFile()), setup != "none");
    }

    // The user's choice moves the unusable file (and its journal) aside, bytes unchanged, and
    // the next statement starts a new database beside it.
    void keepAsideMovesTheFileAndStartsAfresh_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::newRow("not a database") << QByteArray("garbage");
        QTest::newRow("newer") << QByteArray("version2");
        QTest::newRow("a folder") << QByteArray("folder");
    }
    void keepAsideMovesTheFileAndStartsAfresh()
    {
        QFETCH(QByteArray, setup);
        if (setup == "garbage") {
            QFile file(m_fixture.dbFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a database\n");
        } else if (setup == "version2") {
            m_fixture.sql("CREATE TABLE kept (x); INSERT INTO kept VALUES (42); PRAGMA user_version = 2;");
        } else {
            QVERIFY(QDir().mkpath(m_fixture.dbFile()));
        }
        QFile journal(m_fixture.dbFile() + "-journal");
        if (setup != "folder") {
            QVERIFY(journal.open(QIODevice::WriteOnly));
            journal.write("the old file's journal");
            journal.close();
        }
        const QByteArray before = m_fixture.fileBytes();
        QVERIFY(db().fileProblem());

        const QString kept = db().keepAside();
        QVERIFY2(QRegularExpression("/norvo2\\.db\\.unusable-\\d{8}-\\d{6}$").match(kept).hasMatch(), qPrintable(kept));
        QCOMPARE(QFileInfo(kept).dir().absolutePath(), QDir(m_fixture.documents()).absolutePath());
        QVERIFY(!QFileInfo::exists(m_fixture.dbFile()));
        QVERIFY(!QFileInfo::exists(m_fixture.dbFile() + "-journal"));
        if (setup == "folder") {
            QVERIFY(QFileInfo(kept).isDir());
        } else {
            QFile moved(kept);
            QVERIFY(moved.open(QIODevice::ReadOnly));
            QCOMPARE(moved.readAll(), before);
            QVERIFY(QFileInfo::exists(kept + "-journal"));
        }

        QVERIFY(!db().fileProblem());
        MessageProvider("c1").insertMessage(ChatMessage{{"111"}, {}, "m1"}, {});
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM chat_detail"), QString("1"));
        QCOMPARE(m_fixture.sqlValue("PRAGMA user_version"), QString("1"));
        // An open database is in use and is never moved.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db().keepAside());
    }

    void defaultsFillAbsentColumns()
    {
        db().chatConversation().insert(chat("c1"));
        const auto row = m_fixture.sql("SELECT max_tokens, use_context, createTime, updateTime, last_short_msg "
                                       "FROM chat_conversation")
                             .front();
        QCOMPARE(row[0], QString("1000"));
        QCOMPARE(row[1], QString("1"));
        QVERIFY2(defaultTimeForm.match(row[2]).hasMatch(), qPrintable(row[2]));
        QVERIFY2(defaultTimeForm.match(row[3]).hasMatch(), qPrintable(row[3]));
        QCOMPARE(row[4], QString("NULL"));
    }

    void replaceResetsDefaultedColumnsAndKeepsTheOthers()
    {
        ChatConversationCompanion first = chat("c1");
        first.lastShortMsg = QStringLiteral("hello");
        first.createTime = QDateTime::currentDateTime();
        const qint64 id = db().chatConversation().insert(first);
        QCOMPARE(db().saveMaxTokens(4000, "c1"), 1);
        m_fixture.sql("UPDATE chat_conversation SET use_context = 0, updateTime = '2000-01-01T00:00:00.000 +00:00'");

        ChatConversationCompanion change = chat("c1");
        change.id = id;
        change.chatName = QStringLiteral("renamed");
        QVERIFY(db().chatConversation().replace(change));

        const auto row = m_fixture.sql("SELECT max_tokens, use_context, last_short_msg, chat_name, updateTime, "
                                       "createTime FROM chat_conversation")
                             .front();
        QCOMPARE(row[0], QString("1000"));
        QCOMPARE(row[1], QString("1"));
        QCOMPARE(row[2], QString("hello"));
        QCOMPARE(row[3], QString("renamed"));
        QVERIFY2(defaultTimeForm.match(row[4]).hasMatch(), qPrintable(row[4]));
        QVERIFY2(defaultTimeForm.match(row[5]).hasMatch(), qPrintable(row[5])); // absent, so reset too
    }

    void insertOrReplaceKeepsOneRowPerChatIdUnderANewId()
    {
        const qint64 first = db().chatConversation().insert(chat("c1"));
        const qint64 second = db().chatConversation().insert(chat("c1"), InsertMode::insertOrReplace);
        QVERIFY(second != first);
        const auto rows = db().chatConversation().select();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front().id, second);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db().chatConversation().insert(chat("c1")));
    }

    void integrityCheckRefusesBeforeAnySql_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("chat without user_id") << 0;
        QTest::newRow("chat with null user_id") << 1;
        QTest::newRow("message without uuid") << 2;
        QTest::newRow("chat with null max_tokens") << 3;
    }
    void integrityCheckRefusesBeforeAnySql()
    {
        QFETCH(int, fault);
        QVERIFY(db().chatConversation().select().empty()); // the file is open
        ChatConversationCompanion row = chat("c1");
        try {
            switch (fault) {
            case 0:
                row.userId = Field<QString>::absent();
                db().chatConversation().insert(row);
                break;
            case 1:
                row.userId = std::nullopt;
                db().chatConversation().insert(row);
                break;
            case 2:
                db().chatDetail().insert(ChatDetailCompanion{});
                break;
            case 3:
                row.maxTokens = std::nullopt;
                db().chatConversation().insert(row);
                break;
            }
            QFAIL("the write was not refused");
        } catch (const DatabaseError &error) {
            QVERIFY2(error.message().contains("refused"), qPrintable(error.message()));
        }
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM chat_conversation"), QString("0"));
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM sqlite_sequence"), QString("0"));
    }

    void aFailingTransactionLeavesNothing()
    {
        db().chatConversation().insert(chat("kept"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db().transaction([] {
            db().chatConversation().insert(chat("c1"));
            db().chatConversation().insert(chat("c1")); // UNIQUE chat_id
        }));
        QCOMPARE(m_fixture.sql("SELECT chat_id FROM chat_conversation"), QList<QStringList>{{"kept"}});
        // The connection is usable afterwards, outside any transaction.
        db().chatConversation().insert(chat("c2"));
        QCOMPARE(m_fixture.sqlValue("SELECT count(*) FROM chat_conversation"), QString("2"));
    }

    // Another process reading the file holds a shared lock for a moment; a write waits for it
    // instead of failing (and losing what it was storing).
    void aWriteWaitsForAnotherConnectionsRead()
    {
        db().chatConversation().insert(chat("before"));
        sqlite3 *reader = nullptr;
        QCOMPARE(sqlite3_open_v2(m_fixture.dbFile().toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM chat_conversation;", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        std::thread endRead([reader] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(reader);
        });
        try {
            db().transaction([] { db().chatConversation().insert(chat("during a read")); });
        } catch (const DatabaseError &error) {
            endRead.join();
            QFAIL(qPrintable(error.message()));
        }
        endRead.join();
        QCOMPARE(m_fixture.sql("SELECT chat_id FROM chat_conversation ORDER BY id"),
                 (QList<QStringList>{{"before"}, {"during a read"}}));
    }

    void aNestedTransactionRollsBackOnlyItsOwnWork()
    {
        db().transaction([] {
            db().chatConversation().insert(chat("outer"));
            try {
                db().transaction([] {
                    db().chatConversation().insert(chat("inner"));
                    throw DatabaseError("inner failure");
                });
            } catch (const DatabaseError &) {
            }
            db().chatConversation().insert(chat("after"));
        });
        QCOMPARE(m_fixture.sql("SELECT chat_id FROM chat_conversation ORDER BY id"),
                 (QList<QStringList>{{"outer"}, {"after"}}));
    }

    void namedStatementsPageByTwenty()
    {
        for (int i = 0; i < 45; ++i)
            db().chatDetail().insert(ChatDetailCompanion::insert("c1", QString("m%1").arg(i)));
        db().chatDetail().insert(ChatDetailCompanion::insert("other", QStringLiteral("x")));

        QList<int> sizes;
        auto page = db().messagesWithUuid("c1");
        QCOMPARE(page.front().msg, std::optional<QString>("m44"));
        qint64 expectedNext = page.front().id;
        for (;;) {
            sizes << int(page.size());
            for (const ChatDetailData &row : page) {
                QCOMPARE(row.id, expectedNext); // highest first, no gaps, no other chat
                QCOMPARE(row.uuid, QString("c1"));
                --expectedNext;
            }
            if (page.empty())
                break;
            page = db().messagesMoreWithUuid("c1", page.back().id);
        }
        QCOMPARE(sizes, (QList<int>{20, 20, 5, 0}));
    }

    void namedUpdatesOnAMissingChatChangeNothing()
    {
        db().chatConversation().insert(chat("c1"));
        QCOMPARE(db().saveMaxTokens(10, "missing"), 0);
        QCOMPARE(db().insertOrUpdateShortMsg("s", QDateTime::currentDateTime(), "missing"), 0);
        QCOMPARE(m_fixture.sqlValue("SELECT max_tokens FROM chat_conversation"), QString("1000"));
    }

    void outsideValuesAreBoundNotSpliced()
    {
        const QString hostile = QStringLiteral("x'); DROP TABLE chat_detail; --\"");
        db().chatDetail().insert(ChatDetailCompanion::insert(hostile, hostile, hostile));
        const auto rows = db().chatDetail().select({{"uuid", hostile}});
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front().msg, std::optional<QString>(hostile));
        QCOMPARE(db().messagesWithUuid(hostile).size(), std::size_t(1));
    }

    void applicationTimesSortAfterDefaultTimesOfTheSameDay()
    {
        const qint64 id = db().chatConversation().insert(chat("c1"));
        QCOMPARE(db().insertOrUpdateShortMsg("s", QDateTime::currentDateTime(), "c1"), 1);
        const QString written = m_fixture.sqlValue("SELECT updateTime FROM chat_conversation");
        QVERIFY2(applicationTimeForm.match(written).hasMatch(), qPrintable(written));
        const QString byDefault = m_fixture.sqlValue("SELECT createTime FROM chat_conversation");
        QVERIFY(written.left(10) != byDefault.left(10) || written > byDefault);
        // Read back: the offset form is converted to local time and keeps its instant.
        const ChatConversationData row = db().chatConversation().select({{"id", id}}).front();
        QVERIFY(row.updateTime.timeSpec() != Qt::UTC);
        QCOMPARE(row.updateTime.offsetFromUtc(), row.updateTime.toLocalTime().offsetFromUtc());
        QCOMPARE(DateTimeText::format(row.updateTime), written);
    }

    void storedDateTimesAreReadAsSpecified_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: unreadable
        const QDateTime utc(QDate(2023, 5, 1), QTime(6, 3, 7, 123), Qt::UTC);
        QTest::newRow("application form") << "2023-05-01T14:03:07.123 +08:00" << utc;
        QTest::newRow("microseconds") << "2023-05-01T14:03:07.123456 +08:00" << utc;
        QTest::newRow("offset without space or colon") << "2023-05-01T14:03:07.123+0800" << utc;
        QTest::newRow("negative offset") << "2023-05-01T01:33:07.123 -04:30" << utc;
        QTest::newRow("default form is read as UTC") << "2023-05-01 06:03:07" << utc.addMSecs(-123);
        QTest::newRow("Z form") << "2023-05-01T06:03:07.123Z" << utc;
        QTest::newRow("date only") << "2023-05-01" << QDateTime(QDate(2023, 5, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("not a date") << "yesterday" << QDateTime();
        QTest::newRow("month 13") << "2023-13-01 00:00:00" << QDateTime();
        QTest::newRow("trailing text") << "2023-05-01 06:03:07 extra" << QDateTime();
    }
    void storedDateTimesAreReadAsSpecified()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = DateTimeText::parseStored(text);
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed)
            QCOMPARE(parsed->toUTC(), expected);
    }

    void applicationFormRoundTrips()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QString text = DateTimeText::format(now);
        QVERIFY2(applicationTimeForm.match(text).hasMatch(), qPrintable(text));
        QCOMPARE(DateTimeText::parseStored(text), std::optional<QDateTime>(now));
        QCOMPARE(DateTimeText::format(QDateTime(QDate(2023, 5, 1), QTime(6, 3, 7, 5), Qt::UTC)),
                 QString("2023-05-01T06:03:07.005Z"));
    }

private:
    DatabaseFixture m_fixture;
};

QTEST_GUILESS_MAIN(DatabaseSchemaTest)
#include "tst_database_schema.moc"
