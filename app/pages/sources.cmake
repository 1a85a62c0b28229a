set(pages_SOURCES
    RowMenuTarget.cpp RowMenuTarget.h
    TextUtil.cpp TextUtil.h
    chatlist/ChatListPageState.cpp chatlist/ChatListPageState.h
    chatlist/ChatListRows.cpp chatlist/ChatListRows.h
)
set(pages_QML
    chatlist/ChatListPage.qml
)
include(${CMAKE_CURRENT_LIST_DIR}/login/sources-login.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/personal/sources-personal.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/settings/sources-settings.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/prompts/sources-prompts.cmake OPTIONAL)
