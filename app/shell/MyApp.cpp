#include "MyApp.h"

#include "shell/RouteObserver.h"

RouteObserver &MyApp::routeObserver()
{
    static RouteObserver *observer = new RouteObserver; // lives until the process ends
    return *observer;
}
