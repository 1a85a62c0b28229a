import QtQuick
import Norvo

// The password sign-in screen of a known address.
ChatLoginPassWordPage {
    params: ({ "netEmail": "ada@example.org" })
}
