import QtQuick
import Norvo

// A heading over a rounded card; the card holds the section's rows, one under the other.
Column {
    id: section
    property string heading
    default property alias rows: card.data
    spacing: 8

    Text {
        x: 4
        text: section.heading
        color: ThemeHost.colors.secondaryTextColor
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    Rectangle {
        width: section.width
        height: card.implicitHeight
        radius: 12
        color: ThemeHost.colors.cardColor
        clip: true
        Column {
            id: card
            width: parent.width
        }
    }
}
