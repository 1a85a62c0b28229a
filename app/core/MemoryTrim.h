#pragma once

#include <QObject>
#include <QTimer>

// Hands the allocator's free pages back to the system a moment after a large set of objects went
// away (a closed chat: its messages, documents and delegates). The C library keeps freed memory
// in its heaps for reuse, so without this the resident size of a long session only grows.
class MemoryTrim : public QObject {
    Q_OBJECT

public:
    static MemoryTrim &instance();

    // Trims once the event loop has deleted what is going away; several calls in a row trim once.
    void soon();
    // Trims now (a no-op where the C library has no way to).
    static void trimNow();

    static constexpr int delayMs = 500;

private:
    MemoryTrim();
    QTimer m_timer;
};
