// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "programwindows.h"

#include <QString>
#include <string>

namespace zorvel::bench {

// The whole run through the windows, as the user makes it: the directory chosen in the directory list,
// the start button, OK in the dialog, up to the painted finished view, on windows made as the program
// makes them.
class GuiRun
{
public:
    explicit GuiRun(const std::string &parking);

    void run(const std::string &directory);
    // The dialog's second line in its finished view.
    QString finishedLine() const;
    // Acknowledges the finished view and chooses the parking directory.
    void park();

private:
    std::string m_parking;
    ProgramWindows m_windows;
};

} // namespace zorvel::bench
