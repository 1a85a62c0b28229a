import QtQuick
import Norvo

// The application as it starts: the router at its first location.
RouterView {}
