// The verification code input (digit filter, completion, cell geometry) and the re-send countdown.

#include "event/AppEvents.h"
#include "event/EventBus.h"
#include "pages/codeinput/CodeCustomPainter.h"
#include "pages/codeinput/CodeInputState.h"
#include "pages/codeinput/TimeCountdownState.h"

#include <QtTest>

class TestCodeInput : public QObject {
    Q_OBJECT

private slots:
    void filtersTypedAndPastedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digits") << "12" << "12";
        QTest::newRow("letters dropped") << "1a2b" << "12";
        QTest::newRow("pasted six digits") << "123456" << "1234";
        QTest::newRow("spaces and signs") << " 9-8 7+" << "987";
        QTest::newRow("full-width digits dropped") << QStringLiteral("１2") << "2";
        QTest::newRow("nothing left") << "abc" << "";
    }
    void filtersTypedAndPastedText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        CodeInputState state;
        QCOMPARE(state.edit(typed), kept);
        QCOMPARE(state.text(), kept);
    }

    void reportsEachTimeTheCodeBecomesComplete()
    {
        CodeInputState state;
        QSignalSpy completed(&state, &CodeInputState::completed);
        state.edit("12");
        state.edit("123");
        QCOMPARE(completed.count(), 0);
        state.edit("123456"); // a paste of six digits: reported once, with the first four
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.at(0).at(0).toString(), "1234");
        state.edit("1234x"); // a dropped character does not report again
        QCOMPARE(completed.count(), 1);
        state.edit("123");
        state.edit("1234");
        QCOMPARE(completed.count(), 2);
        QCOMPARE(completed.at(1).at(0).toString(), "1234");
    }

    void geometry_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("cellWidth");
        QTest::addColumn<qreal>("left");
        QTest::newRow("wide area: centred row") << 400.0 << 70.0 << 33.0;
        QTest::newRow("exactly fits") << 334.0 << 70.0 << 0.0;
        QTest::newRow("narrow area: cells shrink") << 294.0 << 60.0 << 0.0;
        QTest::newRow("dialog with side margins") << 281.0 << 56.75 << 0.0;
    }
    void geometry()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, cellWidth);
        QFETCH(qreal, left);
        const auto g = CodeCustomPainter::geometry(width, 70, 18);
        QCOMPARE(g.cellWidth, cellWidth);
        QCOMPARE(g.left, left);
        // The last cell ends where the centred row ends.
        QCOMPARE(g.cellLeft(3, 18) + g.cellWidth, width - left);
    }

    void highlightsTheNextCellOnlyWhileFocused()
    {
        QCOMPARE(CodeCustomPainter::highlightedCell(0, true), 0);
        QCOMPARE(CodeCustomPainter::highlightedCell(3, true), 3);
        QCOMPARE(CodeCustomPainter::highlightedCell(4, true), -1);
        QCOMPARE(CodeCustomPainter::highlightedCell(2, false), -1);
    }

    void countdownStartsOnTheStartEventAndIgnoresTapsAndRestarts()
    {
        TimeCountdownState countdown;
        QSignalSpy resend(&countdown, &TimeCountdownState::resendRequested);
        QCOMPARE(countdown.remainingSeconds(), 0);
        QCOMPARE(countdown.face(), QString());
        countdown.tap();
        QCOMPARE(resend.count(), 1);

        EventBusUtil::getInstance().post(TimeStartEvent(true));
        QTRY_COMPARE(countdown.remainingSeconds(), 60);
        QCOMPARE(countdown.face(), "60 S");
        QVERIFY(countdown.isCounting());
        countdown.tap();
        QCOMPARE(resend.count(), 1); // taps during the countdown do nothing

        for (int i = 0; i < 10; ++i)
            countdown.tick();
        QCOMPARE(countdown.remainingSeconds(), 50);
        EventBusUtil::getInstance().post(TimeStartEvent(true));
        QSignalSpy changed(&countdown, &TimeCountdownState::remainingSecondsChanged);
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(countdown.remainingSeconds(), 50); // not restarted
        QCOMPARE(changed.count(), 0);

        for (int i = 0; i < 49; ++i)
            countdown.tick();
        QCOMPARE(countdown.face(), "1 S");
        countdown.tick();
        QCOMPARE(countdown.remainingSeconds(), 0);
        QVERIFY(countdown.isCounting()); // the ticker stops at the next tick
        countdown.tick();
        QVERIFY(!countdown.isCounting());
        countdown.tap();
        QCOMPARE(resend.count(), 2);
    }

    void aDestroyedCountdownNoLongerListens()
    {
        auto *countdown = new TimeCountdownState;
        delete countdown;
        EventBusUtil::getInstance().post(TimeStartEvent(true));
        QCoreApplication::processEvents(); // must not touch the deleted object
    }
};

QTEST_MAIN(TestCodeInput)
#include "tst_codeinput.moc"
