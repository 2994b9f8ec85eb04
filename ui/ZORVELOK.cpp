// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZORVELOK.h"

#include "Zorvel100.h"
#include "attention.h"
#include "classicfont.h"
#include "endsignals.h"
#include "error.h"
#include "errorbox.h"
#include "mediumsilence.h"
#include "namedecoding.h"
#include "phrasewrap.h"
#include "textdirection.h"
#include "transientwindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTextDocument>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <initializer_list>

using namespace Qt::StringLiterals;

TOKBottomDlg *OKBottomDlg = nullptr;

namespace {

constexpr QSize clientSize(308, 112);

// Often enough to look alive, seldom enough to cost next to nothing beside the renames.
constexpr int progressInterval = 100;
// Long enough to read where the files stand before the program ends as it was asked to.
constexpr int lastWordTime = 1500;

QString failureLine(const zorvel::RenameFailure &failure)
{
    return zorvel::displayName(failure.name) + u" → "_s + zorvel::displayName(failure.newName) + u"："_s +
           zorvel::failureReason(failure.error);
}

} // namespace

TOKBottomDlg::TOKBottomDlg(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setFont(zorvel::classicFont());
    // A fixed dialog frame whose only button is the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    m_confirmHeading = Label1->text();
    // Each line would otherwise take the direction of its first letter: a Hebrew or Arabic name there
    // would turn the whole line around.
    QTextOption leftToRight = FailureList->document()->defaultTextOption();
    leftToRight.setTextDirection(Qt::LeftToRight);
    FailureList->document()->setDefaultTextOption(leftToRight);
    connect(OKBtn, &QPushButton::clicked, this, &TOKBottomDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TOKBottomDlg::CancelBtnClick);
    connect(Button1, &QPushButton::clicked, this, &TOKBottomDlg::Button1Click);
    // The buttons take the default look while they have the focus, as in any dialog, but Enter goes to
    // keyPressEvent: pressed on a button by Qt, it would also count with Shift, Ctrl or Alt held.
    for (QPushButton *button : {OKBtn, CancelBtn, Button1})
        button->installEventFilter(this);
    m_progressTimer.setInterval(progressInterval);
    connect(&m_progressTimer, &QTimer::timeout, this, &TOKBottomDlg::followRun);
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
    showBelow({}, false);
    OKBtn->setFocus();
    moveOntoMainWindow();
}

void TOKBottomDlg::moveOntoMainWindow()
{
    // Frame on frame. A window the manager has let go of no longer knows its frame, and QWidget::move
    // would then place the inside where the frame belongs; the window itself hands the frame's position
    // to the manager.
    if (QWindow *window = windowHandle())
        window->setFramePosition(Form1->pos());
    else
        move(Form1->pos());
}

void TOKBottomDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show is the window system restoring the dialog, not an opening.
    if (!event->spontaneous())
        FormShow();
}

void TOKBottomDlg::prepareRun(std::unique_ptr<zorvel::RenameRun> run)
{
    m_run = std::move(run);
}

void TOKBottomDlg::OKBtnClick()
{
    showRunningView();
    // The run goes on a thread of its own, so that the windows stay alive on a medium that is slow to
    // answer or does not answer at all; the dialog follows it on a timer.
    m_stopped = nullptr;
    m_shownProgress = {-1, 0, 0};
    m_sinceProgress.start();
    zorvel::setRunToStop(m_run.get());
    m_worker = QThread::create([this] {
        try {
            m_report = m_run->perform();
        } catch (...) {
            m_stopped = std::current_exception();
        }
    });
    connect(m_worker, &QThread::finished, this, &TOKBottomDlg::runEnded);
    m_worker->start();
    m_progressTimer.start();
    followRun();
}

void TOKBottomDlg::showRunningView()
{
    Form1->show();
    // The main window comes back in front of the dialog, which goes back on top of it; and again once
    // the window manager has mapped the main window (see eventFilter).
    keepInFront();
    m_ownerUnmapped = true;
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

void TOKBottomDlg::followRun()
{
    const zorvel::RunProgress progress = m_run->progress();
    zorvel::FileList &list = Form1->FileListBox1->fileList();
    if (progress.pass != m_shownProgress.pass || progress.done != m_shownProgress.done) {
        // The list shows the names the first pass left once the second begins, as a re-read would.
        if (progress.pass == 2 && m_shownProgress.pass != 2)
            list.showNames(m_run->secondPassNames());
        // The selection walks down the list as the files are renamed.
        if (progress.pass >= 1)
            list.setSelectionIndex(progress.done);
        m_shownProgress = progress;
        m_sinceProgress.start();
    }
    QString text =
        progress.pass == 2 ? u"新しいファイル名に変更中　%1／%2"_s.arg(progress.done).arg(progress.total)
        : progress.pass == 1 ? u"一時ファイル名に変更中　%1／%2"_s.arg(progress.done).arg(progress.total)
                             : u"ディレクトリを確かめています"_s;
    if (m_sinceProgress.elapsed() >= zorvel::silenceNoticed)
        text = zorvel::silenceText(m_sinceProgress.elapsed());
    setMessage(ProgressLine, text);
    ProgressLine->show();
}

void TOKBottomDlg::runEnded()
{
    m_progressTimer.stop();
    zorvel::setRunToStop(nullptr);
    m_worker->wait();
    m_worker->deleteLater();
    m_worker = nullptr;
    followRun();
    m_view = View::Finished;
    const bool ending = m_endAfterRun || zorvel::endSignalReceived() != 0;
    if (m_stopped) {
        const std::exception_ptr stopped = std::exchange(m_stopped, nullptr);
        const zorvel::RenameReport done = m_run->report();
        m_run.reset();
        if (ending) {
            showStopInFinishedView(stopped);
            endProgram();
            return;
        }
        zorvel::guarded(this, [&] { std::rethrow_exception(stopped); });
        recoverFromError(done);
        return;
    }
    Form1->FileListBox1->fileList().showListing(m_run->takeListing());
    m_run.reset();
    showFinishedView(m_report);
    if (ending)
        endProgram();
}

void TOKBottomDlg::endProgram()
{
    const int signal = zorvel::endSignalReceived();
    QTimer::singleShot(lastWordTime, qApp, [signal] { QCoreApplication::exit(signal ? 128 + signal : 0); });
}

void TOKBottomDlg::keepInFront()
{
    zorvel::renewTransientFor(this, Form1);
    raise();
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
    zorvel::askAttentionIfAway(this);
}

void TOKBottomDlg::showFailures(const zorvel::RenameReport &report)
{
    const auto inPass = [&](int pass) {
        return std::count_if(report.failures.begin(), report.failures.end(),
                             [&](const zorvel::RenameFailure &failure) { return failure.pass == pass; });
    };
    const qsizetype first = inPass(1), second = inPass(2);
    QStringList summary;
    if (second > 0)
        summary << QString::number(second) + u"個のファイルは名前を変更できませんでした。"_s;
    if (first > 0)
        summary << QString::number(first) + u"個のファイルは一時ファイル名にできませんでした。"_s;
    if (report.arrived > 0)
        summary << QString::number(report.arrived) +
                       u"個のファイルは確認のあとに増えたもので、変更していません。"_s;
    if (const QString standing = zorvel::standingText(report.standing); !standing.isEmpty())
        summary << standing;

    QStringList lines;
    for (const int pass : {1, 2}) {
        for (const zorvel::RenameFailure &failure : report.failures) {
            if (failure.pass == pass)
                lines << failureLine(failure);
        }
    }
    FailureList->setPlainText(lines.join(u'\n'));
    showBelow(summary.join(u'\n'), !lines.isEmpty());
}

void TOKBottomDlg::showBelow(const QString &summary, bool withList)
{
    // The finished view grows downwards by what it has to say, and by the failure list only when there
    // are failures.
    constexpr int margin = 8;
    // A stopped run's message may start with a file's name.
    FailureSummary->setText(zorvel::leftToRight(
        zorvel::wrapAtPhrases(summary, FailureSummary->fontMetrics(), FailureSummary->width())));
    const int summaryHeight = summary.isEmpty() ? 0 : FailureSummary->heightForWidth(FailureSummary->width());
    FailureSummary->resize(FailureSummary->width(), summaryHeight);
    FailureSummary->setVisible(!summary.isEmpty());
    int height = clientSize.height() + (summary.isEmpty() ? 0 : summaryHeight + margin);
    if (withList) {
        FailureList->move(FailureList->x(), height);
        height += FailureList->height() + margin;
    }
    FailureList->setVisible(withList);
    setFixedSize(clientSize.width(), height);
}

void TOKBottomDlg::showStopInFinishedView(const std::exception_ptr &stopped)
{
    // The program ends in a moment, so no box waits for a click: the dialog says why the run stopped and
    // where the files stand, as does the terminal.
    QString message;
    try {
        std::rethrow_exception(stopped);
    } catch (const zorvel::Error &e) {
        message = e.message() + u"。"_s + (e.detail().isEmpty() ? QString() : u"\n"_s + e.detail());
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
    // The running view's lines would say the files are still being renamed.
    setMessage(Label1, u"ファイル名変更を中止しました。"_s);
    setMessage(Label2, u"プログラムを終了します。"_s);
    ProgressLine->hide();
    showBelow(message, false);
}

void TOKBottomDlg::recoverFromError(const zorvel::RenameReport &done)
{
    // The error has been shown; list what the directory holds now, where it can still be read, and go on
    // once it has answered.
    ProgressLine->hide();
    Form1->FileListBox1->fileList().reread([this, done](const zorvel::IoError *) { showStopped(done); });
}

void TOKBottomDlg::showStopped(const zorvel::RenameReport &done)
{
    // Closed meanwhile.
    if (!isVisible())
        return;
    if (done.failures.empty()) {
        Button1Click();
        return;
    }
    // The renames that failed before the stop are still worth reading, until 了解.
    setMessage(Label1, u"ファイル名変更を中止しました。"_s);
    setMessage(Label2,
               QString::number(Form1->FileListBox1->fileList().count()) + u"個のファイルがあります。"_s);
    zorvel::RenameReport failures;
    failures.failures = done.failures;
    showFailures(failures);
    Button1->show();
    raise();
    activateWindow();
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
    // mapped again after the confirm view hid it. Only while the files are renamed, and once at that
    // mapping however soon the run ended: later the dialog would jump above other programs' windows
    // whenever the main window is uncovered.
    if (event->type() == QEvent::Expose && watched == Form1->windowHandle() &&
        (m_view == View::Running || m_ownerUnmapped) && isVisible()) {
        m_ownerUnmapped = false;
        keepInFront();
    }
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
    // The message lines take the size of their text once they are on show (each showing sets them again):
    // laid out while the dialog is hidden, each line would be laid out twice.
    if (isVisible())
        label->adjustSize();
}
