# The personal page, the account screen and the own-key screen.
list(APPEND pages_SOURCES
    personal/ChargeAppKeyPageState.cpp personal/ChargeAppKeyPageState.h
    personal/PersonalChangeNamePageState.cpp personal/PersonalChangeNamePageState.h
    personal/PersonalPageState.cpp personal/PersonalPageState.h)
list(APPEND pages_QML
    personal/ChargeAppKeyPage.qml
    personal/PersonalChangeNamePage.qml
    personal/PersonalIcon.qml
    personal/PersonalPage.qml
    personal/PersonalRow.qml
    personal/PersonalSection.qml
    personal/PersonalSheet.qml
    personal/PersonalSheetField.qml)
