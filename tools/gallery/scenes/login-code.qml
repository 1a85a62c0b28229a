import QtQuick
import Norvo

// The verification code screen of a new address.
ChatEmailCodePage {
    params: ({ "netEmail": "ada@example.org" })
}
