#pragma once

class RouteObserver;

// The root application's process-wide members. The root view itself is MyApp.qml.
class MyApp {
public:
    // The one route observer, installed on the router; screens subscribe to hear that the screen
    // directly above theirs was popped.
    static RouteObserver &routeObserver();
};
