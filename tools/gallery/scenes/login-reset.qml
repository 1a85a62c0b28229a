import QtQuick
import Norvo

// The password reset screen.
ChatResetPassWordPage {
    params: ({ "netEmail": "ada@example.org", "isFromForget": "1" })
}
