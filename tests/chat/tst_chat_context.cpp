#include "chat/ChatRecord.h"

#include <QTest>

namespace {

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

    void clearKeepsOnlyTheSystemEntry()
    {
        ChatRecord record = recordWith(QString("sys"), 5);
        record.clear();
        QCOMPARE(record.messages().size(), 1);
        QCOMPARE(record.messages().first().role, QString("system"));
    }

    void jsonListsSystemFirstWithRoleAndContentOnly()
    {
        ChatRecord record(QString("sys"));
        record.addUserMessage("hi");
        QCOMPARE(QString::fromStdString(record.messagesJson().dump()),
                 QString(R"([{"role":"system","content":"sys"},{"role":"user","content":"hi"}])"));
        QCOMPARE(record.messages().last().toString(), QString("{user,hi}"));
    }
};

Q_DECLARE_METATYPE(std::optional<QString>)

QTEST_GUILESS_MAIN(ChatContextTest)
#include "tst_chat_context.moc"
