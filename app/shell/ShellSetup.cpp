#include "ShellSetup.h"

#include "AssetImageProvider.h"
#include "NorvoLocalDelegate.h"
#include "startup/Platform.h"

#include <QQmlEngine>
#include <QQuickStyle>

void ShellSetup::setStyle()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

bool ShellSetup::loadTexts(QString *error)
{
    const std::optional<QString> locale = Platform::instance().preferredLocale();
    return NorvoLocalDelegate::delegate().load(locale.value_or(QString()), error) != nullptr;
}

void ShellSetup::prepareEngine(QQmlEngine &engine)
{
    if (!engine.imageProvider(QStringLiteral("norvoasset")))
        engine.addImageProvider(QStringLiteral("norvoasset"), new AssetImageProvider);
}
