import QtQuick
import Norvo

// The registration screen: user name and the password twice.
ChatPassWordPage {
    params: ({ "netEmail": "ada@example.org" })
}
