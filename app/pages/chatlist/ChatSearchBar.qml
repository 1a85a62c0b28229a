import QtQuick
import QtQuick.Controls
import Norvo

// The search field on top of the chat list, and while a query is typed the filters and the
// index's rebuild progress.
Column {
    id: bar
    required property ChatSearchState search
    function focusField() { field.forceActiveFocus() }
    topPadding: 4
    bottomPadding: 6
    spacing: 6

    RoundedRectangle {
        x: 12
        width: bar.width - 24
        height: 36
        radius: 18
        color: ThemeHost.colors.cardColor
        border.width: 1
        border.color: field.activeFocus ? ThemeHost.colors.accentColor : ThemeHost.colors.dividerColor

        LocalAssetImage {
            objectName: "searchIcon"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: "search"
            tint: ThemeHost.colors.secondaryTextColor
            cursorShape: Qt.IBeamCursor
            onClicked: field.forceActiveFocus()
        }
        TextField {
            id: field
            objectName: "searchField"
            anchors.fill: parent
            anchors.leftMargin: 36
            anchors.rightMargin: bar.search.active ? 36 : 14
            text: bar.search.query
            placeholderText: NorvoLocalManager.texts.searchPlaceholder
            placeholderTextColor: ThemeHost.colors.secondaryTextColor
            color: ThemeHost.colors.textColor
            font.pixelSize: 14
            leftPadding: 0
            rightPadding: 0
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            background: null
            onTextEdited: bar.search.query = text
            Keys.onEscapePressed: { bar.search.clear(); focus = false }
        }
        MouseArea {
            objectName: "searchClear"
            visible: bar.search.active
            anchors.right: parent.right
            width: 36
            height: parent.height
            cursorShape: Qt.PointingHandCursor
            onClicked: bar.search.clear()
            Text {
                anchors.centerIn: parent
                text: "×"
                color: ThemeHost.colors.secondaryTextColor
                font.pixelSize: 20
            }
        }
    }

    // Built when the first query is typed.
    Loader {
        active: bar.search.used
        visible: bar.search.active
        x: 12
        width: bar.width - 24
        sourceComponent: Flow {
            spacing: 6
            SearchFilterChip {
                objectName: "filterAllChats"
                text: NorvoLocalManager.texts.searchAllChats
                checked: !bar.search.thisChatOnly
                onClicked: bar.search.thisChatOnly = false
            }
            SearchFilterChip {
                objectName: "filterThisChat"
                text: bar.search.thisChatText
                enabled: bar.search.canLimitToChat
                checked: bar.search.thisChatOnly
                onClicked: bar.search.thisChatOnly = true
            }
            Item { width: 8; height: 1 }
            SearchFilterChip {
                objectName: "filterBoth"
                text: NorvoLocalManager.texts.searchBoth
                checked: bar.search.kinds === 0
                onClicked: bar.search.kinds = 0
            }
            SearchFilterChip {
                objectName: "filterQuestions"
                text: NorvoLocalManager.texts.searchQuestions
                checked: bar.search.kinds === 1
                onClicked: bar.search.kinds = 1
            }
            SearchFilterChip {
                objectName: "filterReplies"
                text: NorvoLocalManager.texts.searchReplies
                checked: bar.search.kinds === 2
                onClicked: bar.search.kinds = 2
            }
        }
    }

    Text {
        objectName: "searchIndexStatus"
        visible: bar.search.active && text.length > 0
        x: 16
        width: bar.width - 32
        text: bar.search.indexStatusText
        color: ThemeHost.colors.secondaryTextColor
        font.pixelSize: 12
        elide: Text.ElideRight
    }
}
