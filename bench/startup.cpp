#include "startup.h"

#include "Zorvel100.h"
#include "childprocess.h"
#include "clock.h"
#include "programwindows.h"

#include <QApplication>
#include <QTimer>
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
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // After the paint event has been handled and the window flushed.
            QTimer::singleShot(0, [] {
                std::printf("%.9f\n", now());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

int startupChild(int argc, char **argv, bool mainWindow, const std::string &directory)
{
    if (::chdir(directory.c_str()) != 0)
        return 1;
    QApplication app(argc, argv);
    std::unique_ptr<ProgramWindows> windows;
    std::unique_ptr<QWidget> bare;
    QWidget *window = nullptr;
    if (mainWindow) {
        windows = std::make_unique<ProgramWindows>();
        window = &windows->form();
    } else {
        bare = std::make_unique<QWidget>();
        window = bare.get();
    }
    FirstPaint watcher;
    window->installEventFilter(&watcher);
    window->show();
    return app.exec();
}

double startupSeconds(const std::string &self, bool mainWindow, const std::string &directory)
{
    const double start = now();
    const std::string painted =
        programOutput({self, "--startup-child", mainWindow ? "main" : "bare", directory});
    if (painted.empty())
        throw std::runtime_error("the start-up child printed nothing");
    return std::stod(painted) - start;
}

} // namespace zorvel::bench
