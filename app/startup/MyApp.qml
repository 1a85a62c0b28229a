import QtQuick
import Norvo

// The root window. Its first frame already shows the splash's look (the background and the logo);
// the application itself (MyAppContent) is loaded right after that frame. Loading the controls
// toolkit and the screens takes longer than the rest of start-up, and a window that stays blank
// meanwhile feels slow.
Window {
    id: root
    visible: false // shown by the window set-up once sized and titled
    width: 1080
    height: 720
    minimumWidth: 1080
    minimumHeight: 720
    title: "Norvo"

    MyAppState { id: appState }

    color: ThemeHost.colors.backgroundColor
    Behavior on color { ColorAnimation { duration: ThemeHost.changeDuration; easing.type: Easing.Linear } }

    // The splash's logo until the splash screen itself is there; then it goes.
    Loader {
        active: content.status !== Loader.Ready
        anchors.centerIn: parent
        sourceComponent: LocalAssetImage {
            name: "xlogo"
            width: 72
            height: 72
            tint: ThemeHost.colors.textColor
        }
    }

    // Loaded by address, not by type: naming the type here would load the controls toolkit with
    // this file.
    Loader {
        id: content
        anchors.fill: parent
    }
    function loadApplication() {
        if (content.status === Loader.Null)
            content.setSource("qrc:/Norvo/MyAppContent.qml", { "appWindow": root })
    }
    // Only the first frame matters; later frames (a streamed reply draws many) are not watched.
    Connections {
        target: root
        enabled: content.status === Loader.Null
        function onFrameSwapped() { Qt.callLater(root.loadApplication) }
    }
    // A window that is not drawn (hidden at start on some platforms) still gets its application.
    Timer {
        running: content.status === Loader.Null
        interval: 500
        onTriggered: root.loadApplication()
    }
}
