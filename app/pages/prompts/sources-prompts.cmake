# The prompt library and the prompt editor.
list(APPEND pages_SOURCES
    prompts/CustomUnderlineTabIndicator.cpp prompts/CustomUnderlineTabIndicator.h
    prompts/PromptRows.cpp prompts/PromptRows.h
    prompts/PromptsPageState.cpp prompts/PromptsPageState.h
    prompts/PromptsAddChangeState.cpp prompts/PromptsAddChangeState.h)
list(APPEND pages_QML
    prompts/PromptsPage.qml
    prompts/PromptsAddChangePage.qml)
