set(chat_SOURCES
    ChatRecord.cpp ChatRecord.h
    NorvoMessage.cpp NorvoMessage.h
    OpenAiStreamParser.cpp OpenAiStreamParser.h
    NorvoStreamMessage.cpp NorvoStreamMessage.h
    ServiceStreamDecoder.cpp ServiceStreamDecoder.h
    ServiceStreamFramer.cpp ServiceStreamFramer.h
)
