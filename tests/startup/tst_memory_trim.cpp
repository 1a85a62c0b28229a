// MemoryTrim hands freed heap pages back to the system: memory freed in the middle of the heap
// (the way a closed chat's messages and documents leave it) stays resident until trimmed, and
// leaves the resident size once trimmed.

#include "core/MemoryTrim.h"

#include <QFile>
#include <QtTest>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <vector>

namespace {

qint64 residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

} // namespace

class TestMemoryTrim : public QObject {
    Q_OBJECT

private slots:
    void trimReturnsPagesFreedInsideTheHeap()
    {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
        QSKIP("the C library's own allocator is not in use");
#endif
        QVERIFY(residentKb() > 0);
        // 64 MB in small blocks, the size of a message's pieces; all but the newest freed, so the
        // heap's top stays in use and freeing alone cannot shrink it.
        constexpr int count = 64 * 1024;
        constexpr size_t size = 1024;
        std::vector<char *> blocks;
        blocks.reserve(count);
        for (int i = 0; i < count; ++i) {
            blocks.push_back(static_cast<char *>(std::malloc(size)));
            std::memset(blocks.back(), 1, size);
        }
        for (int i = 0; i < count - 1; ++i)
            std::free(blocks[i]);
        const qint64 before = residentKb();
        MemoryTrim::trimNow();
        const qint64 after = residentKb();
        std::free(blocks.back());
        QVERIFY2(before - after > 32 * 1024, qPrintable(QStringLiteral("%1 kB resident before, %2 kB after").arg(before).arg(after)));
    }

    // A long reply is copied as it grows, each copy a little larger than the last. Once told,
    // the allocator gives every large block pages of its own, also after a larger one was freed
    // (left to itself it would take the freed block's size as its new bound, and the next copies
    // would come from the heap, whose gaps stay resident).
    void largeBlocksHavePagesOfTheirOwnAfterALargerOneWasFreed()
    {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
        QSKIP("the C library's own allocator is not in use");
#else
        MemoryTrim::giveBackLargeBlocks();
        constexpr size_t larger = 24 * 1024 * 1024;
        constexpr size_t large = 4 * MemoryTrim::largeBlockBytes;
        // Volatile: an optimiser may otherwise drop a block that nothing reads.
        char *volatile freedFirst = static_cast<char *>(std::malloc(larger));
        QVERIFY(freedFirst);
        std::memset(freedFirst, 1, larger);
        std::free(freedFirst);
        const size_t mappedBefore = mallinfo2().hblkhd;
        char *volatile next = static_cast<char *>(std::malloc(large));
        QVERIFY(next);
        std::memset(next, 1, large);
        const size_t mapped = mallinfo2().hblkhd;
        std::free(next);
        QVERIFY2(mapped >= mappedBefore + large,
                 qPrintable(QStringLiteral("%1 bytes in blocks of their own before, %2 with the new block").arg(mappedBefore).arg(mapped)));
        QCOMPARE(mallinfo2().hblkhd, mappedBefore); // and they are given back when freed
#endif
    }
};

QTEST_GUILESS_MAIN(TestMemoryTrim)
#include "tst_memory_trim.moc"
