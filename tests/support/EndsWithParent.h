#pragma once

#include <QProcess>
#include <csignal>
#include <sys/prctl.h>

// A helper process (the development service, the program under test) is killed when the test
// that started it dies: a crashed or killed test would otherwise leave it running, holding its
// port and temporary folder, long after the run.
inline void endWithParent(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}
