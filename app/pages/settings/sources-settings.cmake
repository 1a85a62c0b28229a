# The settings (about) page.
list(APPEND pages_SOURCES
    settings/ChatSettingPageState.cpp settings/ChatSettingPageState.h
    settings/ServerAddressState.cpp settings/ServerAddressState.h)
list(APPEND pages_QML
    settings/ChatSettingPage.qml
    settings/ChoiceRow.qml
    settings/ServerAddressSection.qml
    settings/SettingRow.qml)
