set(network_SOURCES
    Api.h
    models/AddChatModel.cpp models/AddChatModel.h
    models/AppConfig.cpp models/AppConfig.h
    models/BaseModel.cpp models/BaseModel.h
    models/ChatInfoModel.cpp models/ChatInfoModel.h
    models/CommunityPromptInfoModel.cpp models/CommunityPromptInfoModel.h
    models/ModelJson.cpp models/ModelJson.h models/ModelReadError.h
    models/PromptInfo.cpp models/PromptInfo.h
    models/PromptInfoModel.cpp models/PromptInfoModel.h
    models/SyncChatListModel.cpp models/SyncChatListModel.h
    models/UserInfoModel.cpp models/UserInfoModel.h
)
