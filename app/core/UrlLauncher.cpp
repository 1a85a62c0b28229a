/*
 * Opens addresses through a replaceable function held in a function-local static, falling back to
 * QDesktopServices when none is set.
 */
#include "UrlLauncher.h"

#include <QDesktopServices>

namespace {
std::function<bool(const QUrl &)> &opener()
{
    static std::function<bool(const QUrl &)> replaced;
    return replaced;
}
} // namespace

bool UrlLauncher::open(const QUrl &url)
{
    // Invalid or empty addresses return false without reaching either opener.
    if (!url.isValid() || url.isEmpty())
        return false;
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void UrlLauncher::setOpener(std::function<bool(const QUrl &)> replacement)
{
    opener() = std::move(replacement);
}
