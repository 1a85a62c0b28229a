import QtQuick
import QtQuick.Controls
import Norvo

// The surface of a sign-in screen. On the desktop layout the screen itself is transparent and,
// 200 ms after it opens, shows its content in a dialog 52 % of the window wide (never taller than
// the window, its content scrolling inside) that a tap outside does not close; closing the dialog
// closes the screen. Elsewhere the content fills the screen.
Item {
    id: frame
    required property var pageState
    // The dialog's barrier (the sign-in screen dims the window, later screens stack over it).
    property color barrierColor: "transparent"
    property Component content
    readonly property bool desktop: pageState.desktopStyle
    readonly property Item contentItem: desktop ? dialogLoader.item : pageLoader.item

    // The back control: closes the dialog (and with it the screen), or the screen.
    function dismiss() {
        if (desktop)
            dialog.close()
        else
            pageState.close()
    }

    anchors.fill: parent

    // The routed screen this frame fills; the router keeps the screen beneath a desktop dialog painted.
    readonly property Item screen: parent

    // A full screen enters the stack after its field asked for the focus, and the screen it covers
    // keeps the window's: the field asks through focusOnShow(), which asks again once this screen
    // is the top one (and whenever it is the top one again). The dialogs hold their own focus.
    property Item initialFocus: null
    function focusOnShow(item) {
        initialFocus = item
        takeInitialFocus()
    }
    function takeInitialFocus() {
        if (!initialFocus)
            return
        if (typeof initialFocus.takeFocus === "function")
            initialFocus.takeFocus()
        else
            initialFocus.forceActiveFocus()
    }
    readonly property int stackStatus: screen ? screen.StackView.status : StackView.Inactive
    onStackStatusChanged: Qt.callLater(frame.refocusWhenOnTop)
    Component.onCompleted: {
        Qt.callLater(frame.refocusWhenOnTop)
    }
    function refocusWhenOnTop() {
        if (!desktop && stackStatus === StackView.Active)
            takeInitialFocus()
    }

    Rectangle {
        anchors.fill: parent
        visible: !frame.desktop
        color: ThemeHost.colors.backgroundColor
    }
    Loader {
        id: pageLoader
        anchors.fill: parent
        active: !frame.desktop
        sourceComponent: frame.content
    }

    Timer {
        interval: 200
        running: frame.desktop
        onTriggered: dialog.open()
    }
    Popup {
        id: dialog
        objectName: "loginDialog"
        parent: Overlay.overlay
        modal: true
        dim: true
        focus: true
        padding: 0
        // A tap outside does not close it; Escape does, as its close control would.
        closePolicy: Popup.CloseOnEscape
        // 52 % of the window wide and 95 % of that high, but never taller than the window allows.
        readonly property size panelSize: parent ? StyleUtil.desktopPanelSize(parent.width, parent.height) : Qt.size(0, 0)
        width: panelSize.width
        height: panelSize.height
        x: parent ? Math.round((parent.width - width) / 2) : 0
        y: parent ? Math.round((parent.height - height) / 2) : 0
        background: Rectangle {
            radius: 10
            color: ThemeHost.colors.sheetColor
            border.width: 1
            border.color: ThemeHost.colors.dividerColor
        }
        Overlay.modal: Rectangle { color: frame.barrierColor }
        // The content scrolls when the dialog is shorter than it needs.
        contentItem: Flickable {
            id: dialogScroll
            objectName: "loginDialogContent"
            clip: true
            contentWidth: width
            contentHeight: Math.max(height, dialogLoader.item ? dialogLoader.item.implicitHeight : 0)
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: dialogScroll.contentHeight > dialogScroll.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            Loader {
                id: dialogLoader
                width: dialogScroll.width
                height: dialogScroll.contentHeight
                active: frame.desktop
                sourceComponent: frame.content
            }
        }
        onClosed: frame.pageState.close()
    }
}
