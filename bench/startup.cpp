// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"

#include "Zorvel100.h"
#include "childprocess.h"
#include "classicfont.h"
#include "clock.h"
#include "programwindows.h"

#include <QApplication>
#include <QLabel>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace zorvel::bench {

namespace {

// Prints the time once the window has had its first paint, and ends the event loop.
class FirstPaint : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Later paints pass through untouched, so one time is printed however often the window is
        // repainted.
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Once the paint event has been handled and the window flushed; posted, so that it comes before
            // whatever the window has queued for after its first paint.
            QMetaObject::invokeMethod(
                this,
                [] {
                    // startupSeconds() reads this back with std::stod and subtracts its own now(),
                    // so both processes must use the same clock.
                    std::printf("%.9f\n", now());
                    std::fflush(stdout);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        // The base class returns false, which lets the paint event go on to the window.
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

const char *startupWindowName(StartupWindow window)
{
    switch (window) {
    case StartupWindow::Main:
        return "main";
    case StartupWindow::Labelled:
        return "labelled";
    case StartupWindow::Bare:
        // Bare shares the return after the switch, which also answers for a value outside the
        // enumeration.
        break;
    }
    return "bare";
}

StartupWindow startupWindowNamed(const std::string &name)
{
    // Bare is left out because it is the fallback. A new kind has to be added here, or its name
    // would be read as Bare.
    for (const StartupWindow window : {StartupWindow::Main, StartupWindow::Labelled}) {
        if (name == startupWindowName(window))
            return window;
    }
    return StartupWindow::Bare;
}

int startupChild(int argc, char **argv, StartupWindow kind, const std::string &directory)
{
    if (::chdir(directory.c_str()) != 0)
        return 1;
    QApplication app(argc, argv);
    // These own the window beyond the switch, while the plain pointer only refers to it. Declared
    // after app, they are destroyed before it, as widgets must be.
    std::unique_ptr<ProgramWindows> windows;
    std::unique_ptr<QWidget> other;
    QWidget *window = nullptr;
    switch (kind) {
    case StartupWindow::Main:
        windows = std::make_unique<ProgramWindows>();
        window = &windows->form();
        break;
    case StartupWindow::Labelled:
        other = std::make_unique<QLabel>(QStringLiteral("ファイル名の変更"));
        other->setFont(classicFont());
        window = other.get();
        break;
    case StartupWindow::Bare:
        other = std::make_unique<QWidget>();
        window = other.get();
        break;
    }
    FirstPaint watcher;
    // Installed before show(), so that the first paint cannot be missed.
    window->installEventFilter(&watcher);
    window->show();
    return app.exec();
}

double startupSeconds(const std::string &self, StartupWindow kind, const std::string &directory,
                      const std::vector<std::string> &qtOptions)
{
    std::vector<std::string> argv{self, "--startup-child", startupWindowName(kind), directory};
    // Qt's options go last, so the child's own arguments keep their positions.
    argv.insert(argv.end(), qtOptions.begin(), qtOptions.end());
    // Taken before the spawn, so creating the process and loading its libraries count too. A start
    // of 105.0 and a printed 105.250000000 give 0.25 seconds.
    const double start = now();
    const std::string painted = programOutput(argv);
    if (painted.empty())
        throw std::runtime_error("the start-up child printed nothing");
    return std::stod(painted) - start;
}

} // namespace zorvel::bench
