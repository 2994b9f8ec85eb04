// SPDX-License-Identifier: GPL-3.0-or-later
#include "programwindows.h"

#include "ZORVELOK.h"
#include "Zorvel100.h"
#include "classicfont.h"
#include "windowicon.h"

#include <QApplication>

namespace zorvel::bench {

ProgramWindows::ProgramWindows()
{
    // In the order of the program's main().
    QApplication::setWindowIcon(windowIcon());
    QApplication::setFont(classicFont());
    m_form = std::make_unique<TForm1>();
    Form1 = m_form.get();
    OKBottomDlg = new TOKBottomDlg(m_form.get());
}

ProgramWindows::~ProgramWindows()
{
    // The main window takes its dialog with it.
    OKBottomDlg = nullptr;
    m_form.reset();
    Form1 = nullptr;
}

} // namespace zorvel::bench
