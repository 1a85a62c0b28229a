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
    // From now on, blocks of at least largeBlockBytes get pages of their own, given back as soon
    // as they are freed. The C library otherwise raises that size to the largest block freed so far
    // (up to 32 MB), and the copies of a long reply as it grows, each a little larger than the one
    // before, leave the heap full of free gaps too small for the next one: a 5 MB reply left
    // some 100 MB of such gaps resident. Idempotent.
    static void giveBackLargeBlocks();

    static constexpr int largeBlockBytes = 1024 * 1024;

    static constexpr int delayMs = 500;

private:
    MemoryTrim();
    QTimer m_timer;
};
