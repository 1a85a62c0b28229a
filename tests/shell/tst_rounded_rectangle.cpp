/*
 * Loads one scene with a plain Rectangle and a RoundedRectangle stacked 100 pixels apart, gives
 * both the same size, radius, colour and border for each data row, then grabs the window and
 * compares them pixel by pixel. `differences` reads both items at fixed scene offsets, so the
 * positions in the QML, the window size and those offsets must stay in step. The colour test
 * repeats the comparison over a light, dark, light sequence and also checks the centre pixel
 * itself.
 */
#include "OffscreenQuickWindow.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

// RoundedRectangle drawn below a Rectangle of the same look, under the software renderer: the
// same pixels, whatever the radius, size, colours and border.
class RoundedRectangleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The x of 10 and the y of 10 and 110 set here are the offsets `differences` and the
        // centre check read from.
        QVERIFY2(m_scene.load(R"(
            import QtQuick
            import QtQuick.Controls
            import Norvo
            ApplicationWindow {
                width: 420
                height: 220
                visible: true
                color: "#5A7D9A"
                Rectangle { objectName: "plain"; x: 10; y: 10 }
                RoundedRectangle { objectName: "shared"; x: 10; y: 110 }
            })"),
                 qPrintable(m_scene.errorText()));
        // Pixel equality is only asserted under the software renderer; any other graphics API
        // fails the whole case here.
        QCOMPARE(m_scene.window()->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    }

    void drawsWhatARectangleDraws_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("borderColor"); // invalid: no border
        QTest::addColumn<qreal>("borderWidth");

        // The looks the screens use, in light and dark, and the edge cases of the radius.
        QTest::newRow("chat tile") << QSizeF(40, 40) << 10.0 << QColor("#2C2E33") << QColor() << 0.0;
        QTest::newRow("question bubble, fractional width") << QSizeF(301.4, 36) << 14.0 << QColor("#337BF6") << QColor() << 0.0;
        QTest::newRow("reply bubble, light") << QSizeF(180, 77.5) << 14.0 << QColor("#F2F3F5") << QColor() << 0.0;
        QTest::newRow("reply bubble, dark") << QSizeF(180, 77.5) << 14.0 << QColor("#1F1F1F") << QColor() << 0.0;
        QTest::newRow("search field, bordered") << QSizeF(170, 36) << 18.0 << QColor("white") << QColor("#E0E0E0") << 1.0;
        QTest::newRow("code block, dark, bordered") << QSizeF(160, 60) << 8.0 << QColor("#1E1E1E") << QColor("#2C2C2C") << 1.0;
        QTest::newRow("wide border") << QSizeF(60, 50) << 12.0 << QColor("#F4F5F7") << QColor("#337BF6") << 3.0;
        // A radius of 20 exceeds half of the 32-pixel side (16), so this row checks that both
        // items treat an oversized radius alike.
        QTest::newRow("circle: radius above half the side") << QSizeF(32, 32) << 20.0 << QColor("#337BF6") << QColor() << 0.0;
        // With a 41-pixel side the centre falls on 20.5, between pixels, where rounding of the
        // arcs would differ.
        QTest::newRow("odd side") << QSizeF(41, 41) << 20.0 << QColor("#337BF6") << QColor() << 0.0;
        QTest::newRow("translucent") << QSizeF(120, 50) << 12.0 << QColor::fromRgbF(0.2, 0.48, 0.96, 0.28) << QColor() << 0.0;
        QTest::newRow("border only") << QSizeF(100, 40) << 17.0 << QColor(Qt::transparent) << QColor("#D0D0D0") << 1.0;
    }

    void drawsWhatARectangleDraws()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, radius);
        QFETCH(QColor, color);
        QFETCH(QColor, borderColor);
        QFETCH(qreal, borderWidth);
        QQuickItem *plain = m_scene.findItem("plain");
        QQuickItem *shared = m_scene.findItem("shared");
        for (QQuickItem *item : {plain, shared}) {
            item->setSize(size);
            item->setProperty("radius", radius);
            item->setProperty("color", color);
            // The border group is only written when a colour is given, so rows without a border
            // leave it as it was.
            if (borderColor.isValid()) {
                QObject *border = item->property("border").value<QObject *>();
                border->setProperty("color", borderColor);
                border->setProperty("width", borderWidth);
            }
        }
        // One pixel around each, where a rounding of the size would show.
        const QRect around(-1, -1, qCeil(size.width()) + 2, qCeil(size.height()) + 2);
        // Retried because a frame is drawn after the property changes; on failure the message
        // lists the differing pixels. For 301.4 by 36 the area is 304 by 38, covering x from -1 to
        // 302.
        QTRY_VERIFY2(differences(around) == QString(), qPrintable(differences(around)));
    }

    // A change of colour (the theme's light and dark) shows at the next frame, from an image of
    // the new colour.
    void followsAChangeOfColour()
    {
        QQuickItem *plain = m_scene.findItem("plain");
        QQuickItem *shared = m_scene.findItem("shared");
        for (const char *colour : {"#F2F3F5", "#1F1F1F", "#F2F3F5"}) {
            for (QQuickItem *item : {plain, shared}) {
                item->setSize({120, 48});
                item->setProperty("radius", 14);
                item->setProperty("color", QColor(colour));
            }
            // The 120 by 48 item plus one pixel on every side.
            const QRect around(-1, -1, 122, 50);
            QTRY_VERIFY2(differences(around) == QString(), qPrintable(differences(around)));
            const QImage frame = m_scene.window()->grabWindow();
            // The item's centre (60, 24) at its scene offset must show the colour itself, so two
            // items that fail to update alike still fail here.
            QCOMPARE(frame.pixelColor(10 + 60, 110 + 24), QColor(colour));
        }
    }

private:
    // The pixels where the two differ, within `area` of each (in the items' coordinates); empty
    // when they draw the same.
    QString differences(const QRect &area) const
    {
        // Converted so `pixel` returns comparable ARGB values whatever format the grab produced.
        const QImage frame = m_scene.window()->grabWindow().convertToFormat(QImage::Format_ARGB32);
        QStringList found;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb plain = frame.pixel(10 + x, 10 + y);
                const QRgb shared = frame.pixel(10 + x, 110 + y);
                // The whole area is scanned, but at most eight differences are listed to keep the
                // failure message short.
                if (plain != shared && found.size() < 8)
                    found << QStringLiteral("(%1,%2) %3 for %4").arg(x).arg(y).arg(QColor(shared).name(), QColor(plain).name());
            }
        }
        return found.join(QStringLiteral(", "));
    }

    // The same 420 by 220 size the QML window declares.
    OffscreenQuickWindow m_scene { { 420, 220 } };
};

QTEST_MAIN(RoundedRectangleTest)
#include "tst_rounded_rectangle.moc"
