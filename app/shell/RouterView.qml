import QtQuick
import QtQuick.Controls
import Norvo

// Mirrors XRouter's stack. Each page brings its own transition (plain, iOS slide or fade).
StackView {
    id: stack

    // The transition of the page being pushed, popped or replaced, as XRouter describes it.
    property var pageTransition: ({ "duration": 0, "fades": false, "slides": false })

    function stackPage(page, operation) {
        stack.pageTransition = page
        stack.push(page.source, page.properties, operation)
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
            stack.pop()
        }
        function onStackReplaced(pages) {
            const top = pages[pages.length - 1]
            stack.pageTransition = top
            stack.replace(null, top.source, top.properties, StackView.ReplaceTransition)
        }
    }

    Component.onCompleted: {
        const pages = XRouter.viewPages()
        for (let i = 0; i < pages.length; ++i)
            stack.stackPage(pages[i], StackView.Immediate)
    }
}
