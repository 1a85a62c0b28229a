#pragma once

#include "DevServiceProcess.h"
#include "NorvoProcess.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// A chat to seed: its name and its messages, oldest first (questions and replies in turn).
struct SeedChat {
    QString name;
    QStringList messages;
};

// One frame of the program's frame report: when it ended and how long it took since the frame
// before, both in milliseconds on the report's clock.
struct Frame {
    double endMs = 0;
    double intervalMs = 0;
};

// What the frames of a stretch of time say.
struct FrameFigures {
    int frames = 0;
    double p99Ms = 0;
    double longestMs = 0;
    double shareOverTwoIntervals = 0; // of frames longer than twice a 60 Hz display's interval
};

// The real program (built with the driver) against the development service, for the window
// benchmarks: a signed-in user, seeded chats on both sides, the frame report when asked, and
// screenshots kept in the build's bench artifacts.
class WindowSession {
public:
    WindowSession();
    WindowSession(const WindowSession &) = delete;
    WindowSession &operator=(const WindowSession &) = delete;

    // Starts the service, seeds the user and `chats` into it and into the program's files, then
    // starts the program and waits for its home with the chats listed. Says on standard error why
    // when it fails.
    bool start(const std::vector<SeedChat> &chats, bool frameReport);
    NorvoProcess &program() { return *m_program; }
    DevServiceProcess &service() { return m_service; }

    // Opens a chat by a click on its row and waits for its messages.
    bool openChat(const QString &name);
    // Types a question into the open chat and sends it with Return (does not wait for the reply).
    bool ask(const QString &question);
    // Waits until no reply is on its way (the stop control has gone).
    bool waitForIdleChat(int timeoutMs);
    // Saves the window into the bench artifacts as <name>.png; false when it could not.
    bool screenshot(const QString &name);

    // The frames reported so far, and the report's clock now (the end of its newest frame).
    std::vector<Frame> frames() const;
    double reportNowMs() const;

private:
    bool seedService(const std::vector<SeedChat> &chats);
    void seedProgram(const std::vector<SeedChat> &chats);

    QTemporaryDir m_home;
    DevServiceProcess m_service;
    std::unique_ptr<NorvoProcess> m_program;
};

// The figures of the frames that ended within [fromMs, toMs].
FrameFigures frameFigures(const std::vector<Frame> &frames, double fromMs, double toMs);
// Prints the figures of a stretch to standard error (the details log), under `label`.
void printFrameFigures(const char *label, const FrameFigures &figures);
// Fails loudly: says why on standard error; returns the exit code of a benchmark that did not run.
int failed(const char *why);
