set(startup_SOURCES
    Analytics.cpp Analytics.h
    AppLifecycle.cpp AppLifecycle.h
    AppMain.cpp AppMain.h
    AppSettings.cpp AppSettings.h
    CacheManager.cpp CacheManager.h
    CacheProvider.cpp CacheProvider.h
    DeviceSettings.cpp DeviceSettings.h
    FrameReport.cpp FrameReport.h
    KVMemoryCache.cpp KVMemoryCache.h
    LanguageCode.cpp LanguageCode.h
    LoginManager.cpp LoginManager.h
    MyApp.cpp MyApp.h
    MyAppState.cpp MyAppState.h
    Platform.cpp Platform.h
    PreferencesStore.cpp PreferencesStore.h
    SessionLaunch.cpp SessionLaunch.h
    WindowSetup.cpp WindowSetup.h
)
set(startup_QML
    MyApp.qml
    MyAppContent.qml
)
