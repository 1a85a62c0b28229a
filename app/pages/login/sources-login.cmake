# The sign-in screens and the verification code input.
list(APPEND pages_SOURCES
    codeinput/CodeCustomPainter.cpp codeinput/CodeCustomPainter.h
    codeinput/CodeInputState.cpp codeinput/CodeInputState.h
    codeinput/TimeCountdownState.cpp codeinput/TimeCountdownState.h
    login/LoginPageState.cpp login/LoginPageState.h
    login/ChatLoginPageState.cpp login/ChatLoginPageState.h
    login/ChatEmailCodePageState.cpp login/ChatEmailCodePageState.h
    login/ChatLoginPassWordPageState.cpp login/ChatLoginPassWordPageState.h
    login/ChatPassWordPageState.cpp login/ChatPassWordPageState.h
    login/ChatResetPassWordPageState.cpp login/ChatResetPassWordPageState.h)
list(APPEND pages_QML
    codeinput/CodeInput.qml
    codeinput/TimeCountdown.qml
    login/LoginPageFrame.qml
    login/LoginTextField.qml
    login/LoginButton.qml
    login/LoginPageHeader.qml
    login/ChatLoginPage.qml
    login/ChatEmailCodePage.qml
    login/ChatLoginPassWordPage.qml
    login/ChatPassWordPage.qml
    login/ChatResetPassWordPage.qml)
