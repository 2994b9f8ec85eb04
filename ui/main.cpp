// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZORVELOK.h"
#include "Zorvel100.h"
#include "application.h"
#include "classicfont.h"
#include "endsignals.h"
#include "windowicon.h"

int main(int argc, char *argv[])
{
    zorvel::Application app(argc, argv);
    zorvel::installEndSignalHandlers();
    app.setWindowIcon(zorvel::windowIcon());
    // Lets a Wayland desktop match the window to its menu entry, which is named by the application's id.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.zorvel.zorvel"));
    // Hints and the error box speak Japanese too.
    QApplication::setFont(zorvel::classicFont());
    TForm1 form;
    Form1 = &form;
    // Owned by the main window, so that it stays in front of it.
    OKBottomDlg = new TOKBottomDlg(&form);
    form.show();
    return app.exec();
}
