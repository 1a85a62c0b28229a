import QtQuick
import Norvo

// The web page's bar (the page itself closes on desktop builds; the bar is what shows).
WebViewPage {
    params: ({ "url": "", "title": "Terms of Service" })
}
