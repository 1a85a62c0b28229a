import QtQuick
import QtQuick.Controls
import Norvo

// One open panel of Dialogs: a centred dialog in desktop style, a bottom sheet on phones.
Item {
    id: panelItem
    required property int panelId
    required property string kind
    required property bool asDialog
    required property int panelWidth
    required property string title
    required property string message
    required property string confirmText
    required property string cancelText
    required property var content
    required property var contentProperties
    required property color background
    required property bool fullHeight

    readonly property Item overlay: Overlay.overlay
    readonly property Item alert: kind === "alert" ? loader.item : null
    // The on-screen keyboard; the panel stays above it.
    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0

    Popup {
        id: popup
        parent: panelItem.overlay
        modal: true
        dim: true
        focus: true
        padding: 0
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        width: panelItem.asDialog ? panelItem.panelWidth : (parent ? parent.width : 0)
        height: Math.min(implicitHeight, parent ? parent.height * (panelItem.fullHeight ? 1 : 0.9) : implicitHeight)
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (panelItem.asDialog ? (parent.height - height) / 2 : parent.height - height - bottomOffset) : 0
        property real bottomOffset: panelItem.asDialog ? 0 : panelItem.keyboardHeight
        Behavior on bottomOffset { NumberAnimation { duration: 20 } }

        background: Rectangle { color: panelItem.background; radius: panelItem.asDialog ? 10 : 0 }
        Overlay.modal: Rectangle { color: "#61000000" }

        contentItem: Item {
            implicitHeight: loader.item ? loader.item.implicitHeight : 0
            implicitWidth: loader.item ? loader.item.implicitWidth : 0
            // A sheet follows the finger down and closes when let go far enough.
            transform: Translate { y: sheetDrag.active ? Math.max(0, sheetDrag.translation.y) : 0 }
            DragHandler {
                id: sheetDrag
                enabled: !panelItem.asDialog
                target: null
                xAxis.enabled: false
                onActiveChanged: {
                    if (!active)
                        Dialogs.sheetReleased(panelItem.panelId, translation.y)
                }
            }
            // The alert is loaded by address: naming its type here would load it (and the layouts
            // and shapes it uses) with this file, which the window's overlay loads at start.
            Loader {
                id: loader
                anchors.fill: parent
                Component.onCompleted: {
                    if (panelItem.kind === "alert")
                        setSource("qrc:/Norvo/AlertPanel.qml", { "objectName": "alertPanel" })
                    else
                        sourceComponent = contentComponent
                }
            }
        }
        onClosed: Dialogs.close(panelItem.panelId)
    }

    Binding { target: panelItem.alert; property: "title"; value: panelItem.title; when: panelItem.alert }
    Binding { target: panelItem.alert; property: "message"; value: panelItem.message; when: panelItem.alert }
    Binding { target: panelItem.alert; property: "confirmText"; value: panelItem.confirmText; when: panelItem.alert }
    Binding { target: panelItem.alert; property: "cancelText"; value: panelItem.cancelText; when: panelItem.alert }
    Binding { target: panelItem.alert; property: "asDialog"; value: panelItem.asDialog; when: panelItem.alert }
    Connections {
        target: panelItem.alert
        function onConfirmed() { Dialogs.confirm(panelItem.panelId) }
        function onCancelled() { Dialogs.close(panelItem.panelId) }
    }

    // A content view given as a component or as the URL of a QML file, built with its properties.
    Component {
        id: contentComponent
        Item {
            id: holder
            implicitWidth: built ? built.implicitWidth : 0
            implicitHeight: built ? built.implicitHeight : 0
            property Item built: null
            Component.onCompleted: {
                const component = (typeof panelItem.content === "object" && panelItem.content.createObject)
                    ? panelItem.content : Qt.createComponent(panelItem.content)
                built = component.createObject(holder, panelItem.contentProperties || {})
                if (built)
                    built.width = Qt.binding(() => holder.width)
            }
        }
    }

    Component.onCompleted: popup.open()
}
