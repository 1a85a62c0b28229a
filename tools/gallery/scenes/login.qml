import QtQuick
import Norvo

// The sign-in screen (a dialog over the window in desktop style).
ChatLoginPage {}
