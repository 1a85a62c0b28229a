set(network_SOURCES
    Api.cpp Api.h
    ApiChat.cpp
    ApiKeyCheck.cpp UsageCheck.h
    CancelToken.h
    DirectChatOptions.h
    DirectStreamTransport.cpp DirectStreamTransport.h
    NetException.cpp NetException.h
    NetUtils.cpp NetUtils.h
    NetUtilsEnvelope.cpp
    NetUtilsStream.cpp
    OpenAiGet.cpp OpenAiGet.h
    OpenAiModelList.cpp OpenAiModelList.h
    OpenAiServer.cpp OpenAiServer.h
    RC4Util.cpp RC4Util.h
    Report.cpp Report.h
    SM4.cpp SM4.h
    SessionNotifier.cpp SessionNotifier.h
    StreamDelivery.h
    BodyPortions.cpp BodyPortions.h
    StreamedBody.h
    NorvoStreamMessage.cpp NorvoStreamMessage.h
    OpenAiStreamParser.cpp OpenAiStreamParser.h
    ParseBuffer.h
    ReplyLimit.cpp ReplyLimit.h
    ServiceStreamDecoder.cpp ServiceStreamDecoder.h
    ServiceStreamFramer.cpp ServiceStreamFramer.h
    models/AddChatModel.cpp models/AddChatModel.h
    models/AppConfig.cpp models/AppConfig.h
    models/BaseModel.cpp models/BaseModel.h
    models/ChatRes.cpp models/ChatRes.h
    models/ChatInfoModel.cpp models/ChatInfoModel.h
    models/CommunityPromptInfoModel.cpp models/CommunityPromptInfoModel.h
    models/ModelJson.cpp models/ModelJson.h models/ModelReadError.h
    models/PromptInfo.cpp models/PromptInfo.h
    models/PromptInfoModel.cpp models/PromptInfoModel.h
    models/SyncChatListModel.cpp models/SyncChatListModel.h
    models/UserInfoModel.cpp models/UserInfoModel.h
)
# The ciphers run over every reply and request body: keep them optimised in every build type.
set_source_files_properties(
    ${CMAKE_CURRENT_LIST_DIR}/SM4.cpp ${CMAKE_CURRENT_LIST_DIR}/RC4Util.cpp
    PROPERTIES COMPILE_OPTIONS "-O2")
