#include "ShellSetup.h"

#include "AssetImageProvider.h"
#include "NorvoLocalDelegate.h"
#include "core/Platform.h"

#include <QQmlEngine>
#include <QQuickStyle>

void ShellSetup::setStyle()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

bool ShellSetup::loadTexts(QString *error)
{
    return NorvoLocalDelegate::delegate().load(Platform::instance().preferredLocales(), error) != nullptr;
}

void ShellSetup::prepareEngine(QQmlEngine &engine)
{
    if (!engine.imageProvider(QStringLiteral("norvoasset")))
        engine.addImageProvider(QStringLiteral("norvoasset"), new AssetImageProvider);
}
