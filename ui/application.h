// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

namespace zorvel {

namespace detail {

// Keeps the command line given to Qt alive as long as the application: the program's name alone (none
// when the program was started without one).
struct ProgramName
{
    ProgramName(int argc, char *argv[]) : argc(argc > 0 ? 1 : 0), argv{argc > 0 ? argv[0] : nullptr, nullptr}
    {
    }

    int argc;
    char *argv[2];
};

} // namespace detail

// The application object. The tool reads no command line, so Qt is not given one either: its own options
// (-style, -stylesheet, -reverse, -platform...) would otherwise change the windows. Qt's environment
// variables (QT_QPA_PLATFORM and the like) still count. Only the program's name is passed on, which
// gives the application its title.
class Application : private detail::ProgramName, public QApplication
{
public:
    Application(int argc, char *argv[]);
};

} // namespace zorvel
