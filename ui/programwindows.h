// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

class TForm1;

namespace zorvel {

// The application's font and icon and its main window, made as the program starts, in the globals
// through which the dialog works (the dialog itself comes with the first press of the start button);
// gone again with the object. Start-up, the tests and the bench all make them here. Needs the
// QApplication.
class ProgramWindows
{
public:
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

    TForm1 &form() { return *m_form; }

private:
    std::unique_ptr<TForm1> m_form;
};

} // namespace zorvel
