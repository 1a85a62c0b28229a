// Ready time of the real `norvo` program: from the start of the process to the first frame that
// shows a screen of the application (the controls toolkit loaded, the splash screen built with
// it), against the smallest Qt Quick Controls program in the same style and of the same size
// (bench_minimal_controls_window) drawing its first frame. Both offscreen with the software
// renderer, alternating runs, median of each; a first start, as in bench_startup. The splash's
// minimum showing time comes after that frame and is not counted.

#include "ProgramRun.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    constexpr int runs = 9;
    std::vector<double> norvo, minimal, norvoFirstFrame;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir home;
        const QProcessEnvironment environment = firstStartEnvironment(home);
        {
            ProgramRun floor(QStringLiteral(NORVO_MINIMAL_CONTROLS_WINDOW_PATH), environment);
            const auto seconds = floor.waitForFirstFrame();
            if (!seconds) {
                std::fprintf(stderr, "the minimal controls window did not draw\n");
                return 1;
            }
            minimal.push_back(*seconds);
        }
        {
            ProgramRun program(QStringLiteral(NORVO_PROGRAM_PATH), environment);
            const auto first = program.waitForFirstFrame();
            const auto ready = program.waitForReport("ready");
            if (!first || !ready) {
                std::fprintf(stderr, "norvo did not draw a screen of the application\n");
                return 1;
            }
            norvoFirstFrame.push_back(*first);
            norvo.push_back(*ready);
        }
    }
    const double norvoMedian = median(norvo), minimalMedian = median(minimal);
    std::fprintf(stderr, "ready: norvo %.1f ms (first frame %.1f ms), minimal controls window %.1f ms (medians of %d)\n",
                 norvoMedian * 1e3, median(norvoFirstFrame) * 1e3, minimalMedian * 1e3, runs);
    std::printf("bench ready-vs-minimal-controls-window: %.2f (goal <= 1.3)\n", norvoMedian / minimalMedian);
    return 0;
}
