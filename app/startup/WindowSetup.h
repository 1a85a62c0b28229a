#pragma once

#include <QSize>
#include <QString>

class QQmlApplicationEngine;
class QWindow;

// Sizes, titles, shows and focuses the desktop window; on phones only shows it (the root window
// starts hidden, and the platform gives a phone's window its size).
namespace WindowSetup {

inline constexpr QSize windowSize{1080, 720};
inline constexpr char windowTitle[] = "Norvo";

// Starts the set-up without waiting: it runs once the engine has created the root window.
void setupWindow(QQmlApplicationEngine &engine);

// Brings the window out of full screen, maximised or minimised state, then applies the size,
// the minimum size and the title, shows it activated and gives it the keyboard focus.
void prepareAndShow(QWindow &window);

} // namespace WindowSetup
