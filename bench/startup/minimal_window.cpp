// The floor of the start-up and memory benchmarks: the smallest Qt Quick program with a window of
// Norvo's size, a coloured background and one line of text, built with the same toolchain and Qt.
// With NORVO_REPORT_FIRST_FRAME set it reports its first frame exactly as `norvo` does.

#include "FirstFrameReport.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window {
    width: 1080
    height: 720
    visible: true
    title: "minimal"
    Rectangle {
        anchors.fill: parent
        color: "#F7F7F8"
        Text { anchors.centerIn: parent; text: "Minimal window"; font.pixelSize: 24 }
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    reportFirstFrameWhenAsked(engine);
    return application.exec();
}
