set(network_SOURCES
    models/AppConfig.h
    models/UserInfoModel.h
)
