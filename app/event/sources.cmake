set(event_SOURCES
    AppEvents.h
    BaseEventModel.h
    EventBus.cpp EventBus.h
    EventManager.cpp EventManager.h
)
set(event_QML
)
