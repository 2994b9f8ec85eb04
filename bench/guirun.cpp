// SPDX-License-Identifier: GPL-3.0-or-later
#include "guirun.h"

#include "ZORVELOK.h"
#include "Zorvel100.h"
#include "listingwait.h"
#include "shownwindow.h"

#include <QCoreApplication>
#include <stdexcept>
#include <unistd.h>

namespace zorvel::bench {

namespace {

// The windows list the current directory when they are made: the parking directory, not wherever we are.
void enter(const std::string &directory)
{
    if (::chdir(directory.c_str()) != 0)
        throw std::runtime_error("cannot enter " + directory);
}

} // namespace

GuiRun::GuiRun(const std::string &parking) : m_parking((enter(parking), parking))
{
    if (!showListed(*Form1))
        throw std::runtime_error("the main window was not shown");
}

void GuiRun::choose(const std::string &directory)
{
    Form1->DirectoryListBox1->setDirectory(QByteArray::fromStdString(directory));
    waitForListing(Form1->FileListBox1->fileList());
    QCoreApplication::processEvents();
}

void GuiRun::run()
{
    Form1->Button1Click();
    // The confirmation comes once the directory has been read again.
    while (!OKBottomDlg->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    OKBottomDlg->OKBtnClick();
    // Up to the finished view on the screen; the run goes on a thread of its own.
    while (!OKBottomDlg->Button1->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

QString GuiRun::finishedLine() const
{
    return OKBottomDlg->Label2->text();
}

void GuiRun::park()
{
    OKBottomDlg->Button1Click();
    Form1->DirectoryListBox1->setDirectory(QByteArray::fromStdString(m_parking));
    waitForListing(Form1->FileListBox1->fileList());
    QCoreApplication::processEvents();
}

} // namespace zorvel::bench
