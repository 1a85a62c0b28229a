// Start-up of the real `norvo` program to the first frame of its splash screen, against the
// smallest Qt Quick window program (bench_minimal_window), both offscreen with the software
// renderer, alternating runs, median of each. A first start: no preferences, no database, and a
// service address that refuses at once (the splash's network work is not start-up cost, and the
// splash's minimum showing time comes after its first frame).

#include "ProgramRun.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    constexpr int runs = 9;
    std::vector<double> norvo, minimal;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir home;
        const QProcessEnvironment environment = firstStartEnvironment(home);
        {
            ProgramRun floor(QStringLiteral(NORVO_MINIMAL_WINDOW_PATH), environment);
            const auto seconds = floor.waitForFirstFrame();
            if (!seconds) {
                std::fprintf(stderr, "the minimal window did not draw\n");
                return 1;
            }
            minimal.push_back(*seconds);
        }
        {
            ProgramRun program(QStringLiteral(NORVO_PROGRAM_PATH), environment);
            const auto seconds = program.waitForFirstFrame();
            if (!seconds) {
                std::fprintf(stderr, "norvo did not draw its first frame\n");
                return 1;
            }
            norvo.push_back(*seconds);
        }
    }
    const double norvoMedian = median(norvo), minimalMedian = median(minimal);
    std::fprintf(stderr, "first frame: norvo %.1f ms, minimal window %.1f ms (medians of %d)\n", norvoMedian * 1e3,
                 minimalMedian * 1e3, runs);
    std::printf("bench startup-first-frame-vs-minimal-window: %.2f (goal <= 1.5)\n", norvoMedian / minimalMedian);
    return 0;
}
