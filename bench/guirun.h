// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "programwindows.h"

#include <QString>
#include <string>

namespace zorvel::bench {

// The whole run through the windows, as the user makes it, on windows made as the program makes them.
class GuiRun
{
public:
    explicit GuiRun(const std::string &parking);

    // Chooses the directory in the directory list, as the user does before the run.
    void choose(const std::string &directory);
    // The start button, OK, up to the painted finished view.
    void run();
    // The dialog's second line in its finished view.
    QString finishedLine() const;
    // Acknowledges the finished view and chooses the parking directory.
    void park();

private:
    std::string m_parking;
    ProgramWindows m_windows;
};

} // namespace zorvel::bench
