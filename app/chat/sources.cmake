set(chat_SOURCES
    ChatRecord.cpp ChatRecord.h
    NorvoMessage.cpp NorvoMessage.h
)
