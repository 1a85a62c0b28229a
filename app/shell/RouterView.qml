import QtQuick
import QtQuick.Controls
import Norvo

// Mirrors XRouter's stack. Each page brings its own transition (plain, iOS slide or fade).
StackView {
    id: stack

    // The transition of the page being pushed, popped or replaced, as XRouter describes it.
    property var pageTransition: ({ "duration": 0, "fades": false, "slides": false })

    // Whether each stacked page is plain (XRouter's PageKind::Plain), bottom first. A plain page is
    // not opaque: the screens beneath it stay painted, which the stack would otherwise hide.
    property var plainPages: []

    function stackPage(page, operation) {
        stack.pageTransition = page
        stack.plainPages = stack.plainPages.concat([page.kind === 0])
        stack.push(page.source, page.properties, operation)
        Qt.callLater(stack.showScreensBelowPlainPages)
    }

    function showScreensBelowPlainPages() {
        let coveredByPlainOnly = true
        for (let i = stack.depth - 1; i >= 0; --i) {
            const item = stack.get(i, StackView.DontLoad)
            if (item && i < stack.depth - 1)
                item.StackView.visible = coveredByPlainOnly ? true : undefined
            coveredByPlainOnly = coveredByPlainOnly && stack.plainPages[i] === true
        }
    }

    pushEnter: Transition {
        NumberAnimation { property: "opacity"; from: stack.pageTransition.fades ? 0 : 1; to: 1; duration: stack.pageTransition.duration; easing.type: Easing.Linear }
        NumberAnimation { property: "x"; from: stack.pageTransition.slides ? stack.width : 0; to: 0; duration: stack.pageTransition.duration; easing.type: Easing.OutCubic }
    }
    pushExit: Transition { PauseAnimation { duration: stack.pageTransition.duration } }
    popEnter: Transition { PauseAnimation { duration: stack.pageTransition.duration } }
    popExit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: stack.pageTransition.fades ? 0 : 1; duration: stack.pageTransition.duration; easing.type: Easing.Linear }
        NumberAnimation { property: "x"; from: 0; to: stack.pageTransition.slides ? stack.width : 0; duration: stack.pageTransition.duration; easing.type: Easing.InCubic }
    }
    replaceEnter: pushEnter
    replaceExit: Transition { PauseAnimation { duration: stack.pageTransition.duration } }

    Connections {
        target: XRouter
        function onPagePushed(page) { stack.stackPage(page, StackView.PushTransition) }
        function onPagePopped(page) {
            stack.pageTransition = page
            stack.plainPages = stack.plainPages.slice(0, -1)
            stack.pop()
            Qt.callLater(stack.showScreensBelowPlainPages)
        }
        function onStackReplaced(pages) {
            const top = pages[pages.length - 1]
            stack.pageTransition = top
            stack.plainPages = [top.kind === 0]
            stack.replace(null, top.source, top.properties, StackView.ReplaceTransition)
        }
    }

    Component.onCompleted: {
        const pages = XRouter.viewPages()
        for (let i = 0; i < pages.length; ++i)
            stack.stackPage(pages[i], StackView.Immediate)
    }
}
