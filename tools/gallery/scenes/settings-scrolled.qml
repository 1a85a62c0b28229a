import QtQuick
import Norvo

// The settings page scrolled to its end: the feedback and legal rows.
ChatSettingPage {
    id: page
    Timer {
        interval: 50
        running: true
        onTriggered: {
            const scroller = page.findScroller(page)
            if (scroller)
                scroller.contentY = Math.max(0, scroller.contentHeight - scroller.height)
        }
    }
    function findScroller(item) {
        if (item.objectName === "settingsScroller")
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findScroller(item.children[i])
            if (found)
                return found
        }
        return null
    }
}
