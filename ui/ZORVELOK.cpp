// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZORVELOK.h"

#include "Zorvel100.h"
#include "classicfont.h"
#include "error.h"
#include "errorbox.h"
#include "namedecoding.h"
#include "transientwindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <initializer_list>

using namespace Qt::StringLiterals;

TOKBottomDlg *OKBottomDlg = nullptr;

namespace {

constexpr QSize clientSize(308, 112);
// The finished view grows downwards for the list of files that could not be renamed.
constexpr QSize clientSizeWithFailures(308, 256);

// Often enough to look alive, seldom enough to cost next to nothing beside the renames.
constexpr int repaintInterval = 100;
// Reading the clock for every file would cost more than the repaints it decides.
constexpr int filesPerClockReading = 32;

// What was queued during a run is all there at its end; no one reacts to a finished view this fast.
constexpr int staleInputDrainTime = 50;

QString failureLine(const zorvel::RenameFailure &failure)
{
    return zorvel::displayName(failure.name) + u" → "_s + zorvel::displayName(failure.newName) + u"："_s +
           zorvel::failureReason(failure.error);
}

// Swallows what the user gave the windows while they could not take it.
class StaleInputFilter : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

TOKBottomDlg::TOKBottomDlg(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setFont(zorvel::classicFont());
    // A fixed dialog frame whose only button is the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    m_confirmHeading = Label1->text();
    connect(OKBtn, &QPushButton::clicked, this, &TOKBottomDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TOKBottomDlg::CancelBtnClick);
    connect(Button1, &QPushButton::clicked, this, &TOKBottomDlg::Button1Click);
    // The buttons take the default look while they have the focus, as in any dialog, but Enter goes to
    // keyPressEvent: pressed on a button by Qt, it would also count with Shift, Ctrl or Alt held.
    for (QPushButton *button : {OKBtn, CancelBtn, Button1})
        button->installEventFilter(this);
    FormCreate();
}

void TOKBottomDlg::FormCreate()
{
    showConfirmView();
}

void TOKBottomDlg::FormShow()
{
    showConfirmView();
    Form1->hide();
    // The dialog is the program's only window until OK is pressed.
    zorvel::standAlone(this);
}

void TOKBottomDlg::showConfirmView()
{
    m_view = View::Confirm;
    // Also after a run, which left its own heading in the first line.
    setMessage(Label1, m_confirmHeading);
    setMessage(Label2, QString::number(Form1->FileListBox1->fileList().count()) +
                           u"個のファイルを処理します。　よろしいですか？"_s);
    OKBtn->show();
    CancelBtn->show();
    Button1->hide();
    ProgressLine->hide();
    FailureSummary->hide();
    FailureList->hide();
    setFixedSize(clientSize);
    OKBtn->setFocus();
    move(Form1->pos());
}

void TOKBottomDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show is the window system restoring the dialog, not an opening.
    if (!event->spontaneous())
        FormShow();
}

void TOKBottomDlg::OKBtnClick()
{
    showRunningView();
    zorvel::RenameReport report;
    std::exception_ptr stopped;
    try {
        report = renameFiles();
    } catch (...) {
        stopped = std::current_exception();
    }
    dropInputGivenDuringRun();
    if (stopped) {
        zorvel::guarded([&] { std::rethrow_exception(stopped); });
        recoverFromError();
        return;
    }
    showFinishedView(report);
}

void TOKBottomDlg::showRunningView()
{
    Form1->show();
    // The main window comes back in front of the dialog, which goes back on top of it; and again once
    // the window manager has mapped the main window (see eventFilter).
    keepInFront();
    Form1->windowHandle()->installEventFilter(this);
    OKBtn->hide();
    CancelBtn->hide();
    // The focus stays on no button, so that in the finished view Enter does nothing until 了解 is given it.
    setFocus();
    m_view = View::Running;
    setMessage(Label1, u"ファイル名変更中．．．"_s);
    setMessage(Label2, QString::number(Form1->FileListBox1->fileList().count()) +
                           u"個のファイルを処理しています。"_s);
    setMainWindowBusy(true);
}

zorvel::RenameReport TOKBottomDlg::renameFiles()
{
    zorvel::FileList &list = Form1->FileListBox1->fileList();
    const zorvel::RenameProgress progress = [this](int pass, int done, int total) {
        showProgress(pass, done, total);
    };
    m_sinceRepaint.invalidate();
    showProgress(1, 0, list.count());
    return zorvel::renameAll(
        list, {[&] { return Form1->renametemp(progress); }, [&] { return Form1->renamestart(progress); }});
}

void TOKBottomDlg::keepInFront()
{
    zorvel::renewTransientFor(this, Form1);
    raise();
}

void TOKBottomDlg::dropInputGivenDuringRun()
{
    // Clicks and keys given while the files were renamed have waited in the queue. Delivered now they
    // would press what has taken the place of what was clicked, such as 了解 where OK was.
    StaleInputFilter filter;
    QCoreApplication::instance()->installEventFilter(&filter);
    QCoreApplication::processEvents(QEventLoop::AllEvents, staleInputDrainTime);
}

void TOKBottomDlg::showFinishedView(const zorvel::RenameReport &report)
{
    ProgressLine->hide();
    setMessage(Label1, u"ファイル名変更終了しました。"_s);
    setMessage(Label2,
               QString::number(Form1->FileListBox1->fileList().count()) + u"個のファイルを処理しました。"_s);
    showFailures(report);
    m_view = View::Finished;
    Button1->show();
    // Showing the main window may have taken the keyboard from the dialog.
    raise();
    activateWindow();
}

void TOKBottomDlg::showProgress(int pass, int done, int total)
{
    // The end of a pass is always shown: an error box may come up over it, or the other pass follow.
    if (done != total && m_sinceRepaint.isValid() &&
        (done % filesPerClockReading != 0 || m_sinceRepaint.elapsed() < repaintInterval))
        return;
    const QString text =
        pass == 1 ? u"一時ファイル名に変更中　%1／%2"_s : u"新しいファイル名に変更中　%1／%2"_s;
    setMessage(ProgressLine, text.arg(done).arg(total));
    ProgressLine->show();
    // Paints what has changed since the last time (the progress line, the list's selection) rather than
    // the whole dialog, and lets the window system map, expose and flush the windows; user input waits
    // until the run is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sinceRepaint.start();
}

void TOKBottomDlg::showFailures(const zorvel::RenameReport &report)
{
    const auto inPass = [&](int pass) {
        return std::count_if(report.failures.begin(), report.failures.end(),
                             [&](const zorvel::RenameFailure &failure) { return failure.pass == pass; });
    };
    const qsizetype first = inPass(1), second = inPass(2);
    const bool shown = first > 0 || second > 0 || report.arrived > 0;
    FailureSummary->setVisible(shown);
    FailureList->setVisible(shown);
    setFixedSize(shown ? clientSizeWithFailures : clientSize);
    if (!shown)
        return;

    QStringList summary;
    if (second > 0)
        summary << QString::number(second) + u"個のファイルは名前を変更できませんでした。"_s;
    if (first > 0)
        summary << QString::number(first) + u"個のファイルは一時ファイル名にできませんでした。"_s;
    if (report.arrived > 0)
        summary << QString::number(report.arrived) +
                       u"個のファイルは実行中に増えたもので、変更していません。"_s;
    FailureSummary->setText(summary.join(u'\n'));

    QStringList lines;
    for (const int pass : {1, 2}) {
        for (const zorvel::RenameFailure &failure : report.failures) {
            if (failure.pass == pass)
                lines << failureLine(failure);
        }
    }
    FailureList->setPlainText(lines.join(u'\n'));
}

void TOKBottomDlg::recoverFromError()
{
    // The error has been shown; list what the directory holds now, where it can still be read.
    try {
        Form1->FileListBox1->fileList().reread();
    } catch (const zorvel::IoError &) {
    }
    ProgressLine->hide();
    Button1Click();
}

void TOKBottomDlg::CancelBtnClick()
{
    Form1->setListHeld(false);
    Form1->show();
    // Closing the dialog only hides it; the same one serves the next run.
    hide();
}

void TOKBottomDlg::Button1Click()
{
    Button1->hide();
    setMainWindowBusy(false);
    Form1->setListHeld(false);
    hide();
}

void TOKBottomDlg::reject()
{
    switch (m_view) {
    case View::Confirm:
        CancelBtnClick();
        break;
    case View::Finished:
        Button1Click();
        break;
    case View::Running:
        // Nothing can be pressed while the files are being renamed.
        break;
    }
}

void TOKBottomDlg::keyPressEvent(QKeyEvent *event)
{
    constexpr Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    QPushButton *button = nullptr;
    // A key still held from the main window's start button repeats here: it must not also confirm.
    if (!(event->modifiers() & held) && !event->isAutoRepeat()) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            auto *focused = qobject_cast<QPushButton *>(focusWidget());
            button = focused ? focused : OKBtn;
        } else if (event->key() == Qt::Key_Escape) {
            button = CancelBtn;
        }
    }
    if (!button) {
        event->ignore();
        return;
    }
    // A hidden button cannot be pressed, not even from the keyboard.
    if (button->isVisible() && button->isEnabled())
        button->click();
}

bool TOKBottomDlg::eventFilter(QObject *watched, QEvent *event)
{
    // A window manager ignores an owner it does not manage yet, as the main window is until it has been
    // mapped again after the confirm view hid it. Only while the files are renamed: later the dialog would
    // jump above other programs' windows whenever the main window is uncovered.
    if (event->type() == QEvent::Expose && watched == Form1->windowHandle() && m_view == View::Running &&
        isVisible())
        keepInFront();
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TOKBottomDlg::setMainWindowBusy(bool busy)
{
    for (QWidget *control :
         std::initializer_list<QWidget *>{Form1->FileListBox1, Form1->DirectoryListBox1,
                                          Form1->DriveComboBox1, Form1->Edit1, Form1->SpinEdit1})
        control->setEnabled(!busy);
    Form1->Button1->setVisible(!busy);
}

void TOKBottomDlg::setMessage(QLabel *label, const QString &text)
{
    label->setText(text);
    // The message lines take the size of their text.
    label->adjustSize();
}
