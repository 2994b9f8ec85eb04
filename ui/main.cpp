// SPDX-License-Identifier: GPL-3.0-or-later
#include "Zorvel100.h"
#include "application.h"
#include "endsignals.h"
#include "programwindows.h"

int main(int argc, char *argv[])
{
    zorvel::Application app(argc, argv);
    zorvel::installEndSignalHandlers();
    // Lets a Wayland desktop match the window to its menu entry, which is named by the application's id.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.zorvel.zorvel"));
    zorvel::ProgramWindows windows;
    Form1->show();
    return app.exec();
}
