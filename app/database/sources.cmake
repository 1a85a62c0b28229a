set(database_SOURCES
    ChatConversationProvider.cpp ChatConversationProvider.h
    ChatDBManager.cpp ChatDBManager.h
    ChatMessage.cpp ChatMessage.h
    ChatOptionsStore.cpp ChatOptionsStore.h
    ChatTables.cpp ChatTables.h
    DatabaseError.h
    DatabaseFileProblem.cpp DatabaseFileProblem.h
    DatabaseLog.cpp DatabaseLog.h
    DateTimeText.cpp DateTimeText.h
    Field.h
    LargeMessageWrite.cpp LargeMessageWrite.h
    MessageProvider.cpp MessageProvider.h
    MessageTextFunction.cpp MessageTextFunction.h
    PromptProvider.cpp PromptProvider.h
    SearchIndex.cpp SearchIndex.h
    SearchIndexBuilder.cpp SearchIndexBuilder.h
    SearchIndexFileBuild.cpp SearchIndexFileBuild.h
    SearchRowReader.cpp SearchRowReader.h
    SearchTerms.cpp SearchTerms.h
    SearchTokenScanner.cpp SearchTokenScanner.h
    SearchTokenizer.cpp SearchTokenizer.h
    ShortMessageChanges.cpp ShortMessageChanges.h
    SqlValue.h
    SqliteConnection.cpp SqliteConnection.h
    StoreDatabase.cpp StoreDatabase.h
    TableHandle.h
    UnsavedMessages.cpp UnsavedMessages.h
    Utf8Append.h
)
# The chat list merge and message paging run over every row: keep them optimised in every build type.
set_source_files_properties(
    ${CMAKE_CURRENT_LIST_DIR}/ChatConversationProvider.cpp ${CMAKE_CURRENT_LIST_DIR}/ChatTables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DateTimeText.cpp ${CMAKE_CURRENT_LIST_DIR}/SqliteConnection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChatDBManager.cpp ${CMAKE_CURRENT_LIST_DIR}/SearchIndex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SearchTokenScanner.cpp ${CMAKE_CURRENT_LIST_DIR}/SearchTokenizer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MessageTextFunction.cpp ${CMAKE_CURRENT_LIST_DIR}/SearchRowReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SearchIndexFileBuild.cpp
    PROPERTIES COMPILE_OPTIONS "-O2")
