set(shell_SOURCES
    AssetImageProvider.cpp AssetImageProvider.h
    CatalogueKeys.h
    ChatListModel.h
    DesktopHomePageState.cpp DesktopHomePageState.h
    HomePageState.cpp HomePageState.h
    SplashScreenState.cpp SplashScreenState.h
    DatabaseNotice.cpp DatabaseNotice.h
    Dialogs.cpp Dialogs.h
    KeyboardShortcuts.cpp KeyboardShortcuts.h
    LanguageChoice.cpp LanguageChoice.h
    MyApp.cpp MyApp.h
    NorvoLocalDelegate.cpp NorvoLocalDelegate.h
    NorvoLocalManager.cpp NorvoLocalManager.h
    NorvoTheme.cpp NorvoTheme.h
    RouteObserver.cpp RouteObserver.h
    RoundedRectangle.cpp RoundedRectangle.h RoundedRectangleBorder.h
    RoundedRectNinePatch.cpp RoundedRectNinePatch.h
    SaveFileChoice.cpp SaveFileChoice.h
    ShellSetup.cpp ShellSetup.h
    StyleUtil.cpp StyleUtil.h
    ThemeHost.cpp ThemeHost.h
    ThemePageState.cpp ThemePageState.h
    ToastUtil.cpp ToastUtil.h
    WebViewPageState.cpp WebViewPageState.h
    XLoading.cpp XLoading.h
    XRouter.cpp XRouter.h
)
set(shell_QML
    AlertPanel.qml
    DesktopHomePage.qml
    HomePage.qml
    SplashPage.qml
    ListToggle.qml
    SaveFileDialog.qml
    ShortcutsPanel.qml
    LocalAssetImage.qml
    MarkdownPage.qml
    NavigationIcon.qml
    NorvoPanel.qml
    OverlayHost.qml
    PanelButton.qml
    RouterView.qml
    TfTranLoadingDialog.qml
    ThemeMenuBar.qml
    ThemeNativeMenuBar.qml
    ThemePage.qml
    ToastView.qml
    WebViewPage.qml
)
