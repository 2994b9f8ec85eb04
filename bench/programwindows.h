// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

class TForm1;

namespace zorvel::bench {

// The windows as the program's start-up makes them, in the globals through which the dialog works.
// Needs the QApplication.
class ProgramWindows
{
public:
    ProgramWindows();
    ~ProgramWindows();

    TForm1 &form() { return *m_form; }

private:
    std::unique_ptr<TForm1> m_form;
};

} // namespace zorvel::bench
