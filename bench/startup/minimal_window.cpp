// The floor of the start-up and memory benchmarks: the smallest Qt Quick program with a window of
// Norvo's size, a coloured background and one line of text, built with the same toolchain and Qt.
// With NORVO_REPORT_FIRST_FRAME set it reports its first frame exactly as `norvo` does.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <chrono>
#include <cstdio>
#include <memory>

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
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().front());
    if (window && !qEnvironmentVariableIsEmpty("NORVO_REPORT_FIRST_FRAME")) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection] {
            QObject::disconnect(*connection);
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("norvo first frame %lld\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
        });
    }
    return application.exec();
}
