import QtQuick
import QtQuick.Layouts
import Norvo

// The confirmation panel: title, a short rule, the message and the cancel and confirm buttons.
Item {
    id: panel
    property string title
    property string message
    property string confirmText
    property string cancelText
    property bool asDialog: true
    property real bottomInset: 0 // the screen's bottom safe area
    signal confirmed()
    signal cancelled()

    readonly property var theme: ThemeHost.colors
    implicitWidth: 320
    implicitHeight: column.implicitHeight + 16 + 10 + (bottomInset > 0 ? bottomInset : 6)

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: panel.theme.sheetColor
    }
    // The phone sheet keeps only its top corners round.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 10
        visible: !panel.asDialog
        color: panel.theme.sheetColor
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 16
        spacing: 0

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: panel.title
            color: panel.theme.textColor
            font: StyleUtil.font(StyleUtil.HeadLine)
        }
        Rectangle {
            Layout.topMargin: 5
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 144
            implicitHeight: 0.5
            color: panel.theme.dividerColor
        }
        Text {
            Layout.topMargin: 20
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            text: panel.message
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: panel.theme.textColor
            font: StyleUtil.font(StyleUtil.HeadLine)
        }
        RowLayout {
            Layout.topMargin: 50
            Layout.bottomMargin: 12
            Layout.fillWidth: true
            spacing: 16
            PanelButton {
                objectName: "alertCancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: panel.cancelText
                color: panel.theme.buttonColor
                onClicked: panel.cancelled()
            }
            PanelButton {
                objectName: "alertConfirm"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: panel.confirmText
                color: panel.theme.accentColor
                onClicked: panel.confirmed()
            }
        }
    }

    NavigationIcon {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6
        kind: "close"
        color: panel.theme.textColor
        onClicked: panel.cancelled()
    }
}
