# The settings (about) page.
list(APPEND pages_SOURCES
    settings/ChatSettingPageState.cpp settings/ChatSettingPageState.h)
list(APPEND pages_QML
    settings/ChatSettingPage.qml
    settings/ChoiceRow.qml
    settings/SettingRow.qml)
