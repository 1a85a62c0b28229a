set(pages_SOURCES "")
set(pages_QML "")
include(${CMAKE_CURRENT_LIST_DIR}/login/sources-login.cmake OPTIONAL)
