set(core_SOURCES
    Analytics.cpp Analytics.h
    AppLifecycle.cpp AppLifecycle.h
    AppSettings.cpp AppSettings.h
    CacheManager.cpp CacheManager.h
    CacheProvider.cpp CacheProvider.h
    DeviceSettings.cpp DeviceSettings.h
    KVMemoryCache.cpp KVMemoryCache.h
    LanguageCode.cpp LanguageCode.h
    LoginManager.cpp LoginManager.h
    MemoryTrim.cpp MemoryTrim.h
    Platform.cpp Platform.h
    PreferencesStore.cpp PreferencesStore.h
    SessionLaunch.cpp SessionLaunch.h
    UrlLauncher.cpp UrlLauncher.h
)
