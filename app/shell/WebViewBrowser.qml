import QtQuick
import QtWebView

// The embedded browser of phone builds: scripting on, every navigation allowed; the page sets `url`.
WebView {
}
