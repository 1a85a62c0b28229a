set(startup_SOURCES
    AppMain.cpp AppMain.h
    FrameReport.cpp FrameReport.h
    MyAppState.cpp MyAppState.h
    WindowSetup.cpp WindowSetup.h
)
set(startup_QML
    MyApp.qml
    MyAppContent.qml
)
