/*
 * Turns the process-wide unsaved-messages fault into banner text. Each getter reads
 * UnsavedMessages afresh, and its changed signal is forwarded so that views read them again.
 */
#include "UnsavedBanner.h"

#include "CatalogueText.h"

#include "database/UnsavedMessages.h"

UnsavedBanner::UnsavedBanner(QObject *parent) : QObject(parent)
{
    connect(&UnsavedMessages::instance(), &UnsavedMessages::changed, this, &UnsavedBanner::changed);
}

bool UnsavedBanner::visible() const
{
    return UnsavedMessages::instance().fault() != UnsavedMessages::Fault::none;
}

QString UnsavedBanner::title() const
{
    return visible() ? catalogueText("storageNotSavingTitle") : QString();
}

QString UnsavedBanner::reason() const
{
    const UnsavedMessages &unsaved = UnsavedMessages::instance();
    QString reason;
    switch (unsaved.fault()) {
    case UnsavedMessages::Fault::none:
        // No fault gives no reason, matching the empty title.
        return {};
    case UnsavedMessages::Fault::readOnly:
        reason = catalogueText("storageReasonReadOnly");
        break;
    case UnsavedMessages::Fault::diskFull:
        reason = catalogueText("storageReasonDiskFull");
        break;
    case UnsavedMessages::Fault::unusable:
        reason = catalogueText("storageReasonUnusable");
        break;
    }
    // For example, a disk-full fault with 3 messages waiting gives the disk-full text, a space,
    // then the waiting-count text with 3 put into its first placeholder.
    return reason + QLatin1Char(' ') + catalogueText("storageWaitingCount").arg(unsaved.count());
}

void UnsavedBanner::retry()
{
    UnsavedMessages::instance().retry();
}
