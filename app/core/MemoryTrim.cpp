/*
 * A process-wide object batches trim requests through a one-shot timer. soon restarts the
 * countdown, so a burst of calls ends in one trimNow half a second after the last. Off glibc,
 * trimNow and giveBackLargeBlocks do nothing.
 */
#include "MemoryTrim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

MemoryTrim &MemoryTrim::instance()
{
    static MemoryTrim trim;
    return trim;
}

MemoryTrim::MemoryTrim()
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, &MemoryTrim::trimNow);
}

void MemoryTrim::soon()
{
    m_timer.start();
}

void MemoryTrim::trimNow()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void MemoryTrim::giveBackLargeBlocks()
{
#if defined(__GLIBC__)
    static const bool set = [] {
        // mallopt returns 1 on success; the static initialiser runs once per process, so a refusal
        // warns only once.
        const bool done = mallopt(M_MMAP_THRESHOLD, largeBlockBytes) == 1;
        if (!done)
            qWarning("The allocator refused a threshold for large blocks: freed copies of long texts stay resident");
        return done;
    }();
    Q_UNUSED(set);
#endif
}
