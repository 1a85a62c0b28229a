#include "startup/AppMain.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Norvo"));
    if (!app::main(application.arguments()))
        return 1;
    return application.exec();
}
