import QtQuick
import QtQuick.Layouts
import Norvo

// The body of the personal sheets (add key, change name): a title with a close icon, an optional
// description, then the caller's rows.
Rectangle {
    id: sheet
    property string title
    property string description
    default property alias rows: column.data
    // A bottom sheet's lower corners meet the window's edge square; a dialog's are rounded.
    property bool squareBottom: false
    signal closeClicked()
    implicitWidth: 480
    implicitHeight: column.implicitHeight + 48
    radius: 14
    color: ThemeHost.colors.sheetColor

    Rectangle {
        visible: sheet.squareBottom
        anchors.bottom: parent.bottom
        width: parent.width
        height: sheet.radius
        color: sheet.color
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 14
        Item {
            Layout.fillWidth: true
            implicitHeight: 30
            Text {
                anchors.left: parent.left
                anchors.right: closeIcon.left
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.title
                color: ThemeHost.colors.textColor
                font.pixelSize: 19
                font.bold: true
                elide: Text.ElideRight
            }
            NavigationIcon {
                id: closeIcon
                objectName: "sheetClose"
                anchors.right: parent.right
                anchors.rightMargin: -8
                anchors.verticalCenter: parent.verticalCenter
                kind: "close"
                color: ThemeHost.colors.textColor
                onClicked: sheet.closeClicked()
            }
        }
        Text {
            Layout.fillWidth: true
            visible: sheet.description.length > 0
            text: sheet.description
            wrapMode: Text.Wrap
            color: ThemeHost.colors.secondaryTextColor
            font.pixelSize: 14
            lineHeight: 1.2
        }
    }
}
