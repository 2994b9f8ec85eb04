// SPDX-License-Identifier: GPL-3.0-or-later
#include "Zorvel100.h"
#include "application.h"
#include "endsignals.h"
#include "listingreader.h"
#include "programwindows.h"

#include <unistd.h>

namespace {

int runProgram(int argc, char *argv[])
{
    zorvel::Application app(argc, argv);
    zorvel::installEndSignalHandlers();
    // Lets a Wayland desktop match the window to its menu entry, which is named by the application's id.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.zorvel.zorvel"));
    zorvel::ProgramWindows windows;
    Form1->show();
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // The windows and the connection to the display are gone once it returns.
    const int status = runProgram(argc, argv);
    // A directory read still waiting on a medium that does not answer can be neither waited for nor
    // stopped: the program ends without the clean-up that would wait on it.
    if (zorvel::ListingReader::readsGoing() > 0)
        ::_exit(status);
    return status;
}
