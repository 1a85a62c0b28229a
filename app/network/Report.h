#pragma once

#include <QString>

// Usage events of the chat session, recorded on Android and iOS only.
class Report {
public:
    // Builds the event and hands it to the analytics layer; does nothing on other platforms and
    // never fails its caller. The user's own API key is never part of an event.
    static void trade(const QString &trace, const QString &detail, const QString &ext = {});
};
