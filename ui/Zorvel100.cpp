// SPDX-License-Identifier: GPL-3.0-or-later
#include "Zorvel100.h"

#include "ZORVELOK.h"
#include "classicfont.h"
#include "droppeddirectory.h"
#include "errorbox.h"
#include "hints.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    setFont(zorvel::classicFont());
    // Where the classic font is missing its twin may be a little wider: a label grows rather than clip.
    for (QLabel *label : {Label1, Label2})
        label->resize(qMax(label->width(), label->sizeHint().width()), label->height());
    move(60, 82);
    // A form cannot carry a carriage return, so the hints come with line feeds; stored, they hold the
    // carriage returns the hint display breaks lines at.
    for (QWidget *widget : findChildren<QWidget *>()) {
        if (QVariant hint = widget->property("hint"); hint.isValid())
            widget->setProperty("hint", hint.toString().replace(u'\n', u'\r'));
    }
    DirectoryListBox1->setFileList(FileListBox1);
    DriveComboBox1->setDirectoryList(DirectoryListBox1);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    setAcceptDrops(true);
    m_watcher = new zorvel::DirectoryWatcher(FileListBox1->fileList(), this);
    // Queued: the box waits for the user, and the watcher must not wait with it.
    connect(
        m_watcher, &zorvel::DirectoryWatcher::directoryGone, this,
        [this](const QByteArray &gone) {
            zorvel::showErrorBox(this,
                                 zorvel::DirectoryGoneError(gone, FileListBox1->fileList().directory()));
        },
        Qt::QueuedConnection);
    connect(&FileListBox1->fileList(), &zorvel::FileList::readingChanged, this, &TForm1::followReading);
    followReading();
    FormCreate();
}

void TForm1::FormCreate()
{
    zorvel::HintController::instance().setHidePause(5000);
}

QByteArray TForm1::baseName() const
{
    return Edit1->text().toUtf8();
}

void TForm1::Button1Click()
{
    // The run takes the base name and the start number once, as they are at the press.
    const QByteArray base = baseName();
    const int start = SpinEdit1->value();
    // Made at the first press rather than at start: the window comes up without building a dialog it may
    // never show. Owned by the main window, so that it stays in front of it.
    if (!OKBottomDlg)
        OKBottomDlg = new TOKBottomDlg(this);
    // The confirmation counts what the directory holds now: it opens once the directory has answered.
    FileListBox1->fileList().reread([this, base, start](const zorvel::IoError *error) {
        if (error) {
            zorvel::showErrorBox(this, *error);
            return;
        }
        zorvel::guarded(this, [&] {
            // A base name that cannot work is refused here, before the user is asked anything.
            OKBottomDlg->prepareRun(
                std::make_unique<zorvel::RenameRun>(FileListBox1->fileList(), base, start));
            setListHeld(true);
            OKBottomDlg->show();
            OKBottomDlg->raise();
            OKBottomDlg->activateWindow();
            OKBottomDlg->moveOntoMainWindow();
        });
    });
    m_startAsked = true;
    followReading();
}

void TForm1::followReading()
{
    const zorvel::FileList &list = FileListBox1->fileList();
    if (!list.isReading())
        m_startAsked = false;
    Button1->setEnabled(!list.isChangingDirectory() && !m_startAsked);
}

void TForm1::setListHeld(bool held)
{
    m_listHeld = held;
    m_watcher->setBusy(held);
}

QByteArray TForm1::directoryToTake(const QDropEvent *event) const
{
    // Not while the list is held for a run: the directory list cannot be used then either.
    if (m_listHeld || !(event->possibleActions() & Qt::CopyAction))
        return {};
    return zorvel::droppedDirectory(event->mimeData());
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    if (directoryToTake(event).isEmpty())
        return;
    // Copy: the file manager leaves the folder where it is.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TForm1::dragMoveEvent(QDragMoveEvent *event)
{
    // The whole window takes the folder; the accepted enter has said so already.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TForm1::dropEvent(QDropEvent *event)
{
    const QByteArray directory = directoryToTake(event);
    if (directory.isEmpty())
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    DirectoryListBox1->setDirectory(directory);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program, even while the dialog is still up; during a run, once
    // the run has renamed what it would have renamed.
    if (OKBottomDlg && OKBottomDlg->isRunning()) {
        event->ignore();
        OKBottomDlg->endAfterRun();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}
