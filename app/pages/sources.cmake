set(pages_SOURCES
    RowMenuTarget.cpp RowMenuTarget.h
    TextUtil.cpp TextUtil.h
    chatlist/ChatListPageState.cpp chatlist/ChatListPageState.h
    chatlist/ChatListRows.cpp chatlist/ChatListRows.h
    chatlist/ChatSearchState.cpp chatlist/ChatSearchState.h
    chatlist/SearchResultRows.cpp chatlist/SearchResultRows.h
    chatlist/SearchSnippet.cpp chatlist/SearchSnippet.h
)
set(pages_QML
    chatlist/ChatAddSheet.qml
    chatlist/ChatListPage.qml
    chatlist/ChatSearchBar.qml
    chatlist/ChatSearchResults.qml
    chatlist/SearchFilterChip.qml
)
include(${CMAKE_CURRENT_LIST_DIR}/login/sources-login.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/personal/sources-personal.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/settings/sources-settings.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/prompts/sources-prompts.cmake OPTIONAL)
