// The floor of the ready-time benchmark: the smallest Qt Quick Controls program with a window of
// Norvo's size in Norvo's style (Material), a page with a tool bar, a label, a text field and a
// button, built with the same toolchain and Qt. With NORVO_REPORT_FIRST_FRAME set it reports its
// first frame exactly as `norvo` reports its own.

#include "FirstFrameReport.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
ApplicationWindow {
    width: 1080
    height: 720
    visible: true
    title: "minimal controls"
    Page {
        anchors.fill: parent
        header: ToolBar { Label { anchors.centerIn: parent; text: "Minimal controls window" } }
        Column {
            anchors.centerIn: parent
            spacing: 12
            TextField { placeholderText: "Type here" }
            Button { text: "Send" }
        }
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    reportFirstFrameWhenAsked(engine);
    return application.exec();
}
