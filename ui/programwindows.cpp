// SPDX-License-Identifier: GPL-3.0-or-later
#include "programwindows.h"

#include "ZORVELOK.h"
#include "Zorvel100.h"
#include "afterfirstpaint.h"
#include "bandedframestyle.h"
#include "classicfont.h"
#include "endsignals.h"
#include "styleicon.h"
#include "windowicon.h"

#include <QApplication>

namespace zorvel {

ProgramWindows::ProgramWindows()
{
    useBandedFrames();
    // Hints and the error box speak Japanese too.
    QApplication::setFont(classicFont());
    // The main window first, so that it is the application's main window.
    m_form = std::make_unique<TForm1>();
    Form1 = m_form.get();
    // Neither holds back the first paint. On X11 a window's icons go to the window manager in every size as
    // they are given, read and sent (some 350 KB); the icon theme may be Qt's fallback alone (see styleIcon).
    afterFirstPaint(*m_form, [form = m_form.get()] {
        QApplication::setWindowIcon(windowIcon());
        if (askFallbackIconTheme()) {
            form->DriveComboBox1->takeStyleIcons();
            form->DirectoryListBox1->takeStyleIcons();
        }
    });
}

ProgramWindows::~ProgramWindows()
{
    // Only a late end signal leaves the event loop during a run.
    if (OKBottomDlg && OKBottomDlg->isRunning())
        leaveHeldRun();
    // The main window takes its dialog, if it made one, with it.
    OKBottomDlg = nullptr;
    m_form.reset();
    Form1 = nullptr;
}

} // namespace zorvel
