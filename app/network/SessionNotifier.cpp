#include "SessionNotifier.h"

SessionNotifier &SessionNotifier::instance()
{
    static SessionNotifier *notifier = new SessionNotifier; // lives until the process ends
    return *notifier;
}
