import QtQuick
import Norvo

// The confirmation dialog over the first screen, without a title (the default title shows).
RouterView {
    Component.onCompleted: Dialogs.showAlert("", NorvoLocalManager.texts.chatListDeleteAlertContent,
                                             NorvoLocalManager.texts.chatListDeleteAlertOK,
                                             NorvoLocalManager.texts.chatListDeleteAlertCancel, undefined)
}
