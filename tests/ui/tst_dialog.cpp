// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZORVELOK.h"
#include "Zorvel100.h"
#include "directorywatcher.h"
#include "fixture.h"
#include "programwindows.h"
#include "realmedia.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The dialog's Label1 is compared with these texts whole, so the full-width characters and dots
// have to match exactly.
const QString confirmHeading = u"ディレクトリ内の全ファイルが変更されてしまいます。"_s;
const QString runningHeading = u"ファイル名変更中．．．"_s;
const QString finishedHeading = u"ファイル名変更終了しました。"_s;

// Label2 of the confirm view for n files; 2 gives "2個のファイルを処理します。" followed by a full-width space
// and the question.
QString confirmLine(int n)
{
    return QString::number(n) + u"個のファイルを処理します。　よろしいですか？"_s;
}

// Label2 while the run is going; it differs from the finished line in the verb ending alone, so
// the two views can be told apart.
QString runningLine(int n)
{
    return QString::number(n) + u"個のファイルを処理しています。"_s;
}

// Label2 of the finished view. The number is that of the files the run dealt with, so files that
// could not be renamed count too.
QString finishedLine(int n)
{
    return QString::number(n) + u"個のファイルを処理しました。"_s;
}

// What a key press or a close leads to in the dialog. The rows of keys_data name one of these, and
// keys() turns it into checks.
enum class Outcome
{
    // The dialog stays up with the same heading, and the directory stays as it was just before the
    // key.
    Nothing,
    Run,
    Cancel,
    // The finished view is left and the main window is idle again; the names are not compared
    // here.
    Acknowledge
};

// While it lives, closes every error box that comes up and keeps its text, and what the dialog's
// progress line read beside it.
class ErrorBoxCloser
{
public:
    // Polls with a timer because a modal box can hold its caller in an event loop of its own, and
    // timers still fire there. Make the object before the action that may raise a box.
    ErrorBoxCloser()
    {
        // The timer is a member, so the connection that captures this ends together with the
        // object.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // With no modal window the cast gets null and gives null, and this tick does nothing.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Other modal windows are left alone; the object name is what marks an error box.
            if (!box || box->objectName() != u"ErrorBox"_s)
                return;
            // Everything is read before accept(), since closing the box lets its owner go on and
            // perhaps destroy it.
            m_shown << box->text();
            m_details << box->informativeText();
            m_owners << box->parentWidget();
            // The dialog does not exist before the first press of the start button, hence the null
            // check.
            if (OKBottomDlg && OKBottomDlg->ProgressLine->isVisible())
                m_progress << OKBottomDlg->ProgressLine->text();
            box->accept();
        });
        m_timer.start(10);
    }
    // The getters return references to the live lists, so a closer kept by a test shows later
    // boxes as well.
    const QStringList &shown() const { return m_shown; }
    const QStringList &details() const { return m_details; }
    const QStringList &progress() const { return m_progress; }
    // The window each box sat over.
    const QList<QWidget *> &owners() const { return m_owners; }

private:
    // Ticks every 10 ms for as long as the object lives.
    QTimer m_timer;
    // Texts, details and owners grow together, so one index in the three lists means the same box.
    QStringList m_shown;
    QStringList m_details;
    // Gets an entry just for a box that came while the progress line was visible, so it can be
    // shorter than the other lists.
    QStringList m_progress;
    QList<QWidget *> m_owners;
};

} // namespace

// Lets Outcome be a column of test data. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Outcome)

class TestDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls init() and cleanup() around each row of a data-driven test, so a row starts with
    // a fresh directory and no windows.
    void init();
    void cleanup();

    void cancelRenamesNothing();
    void refusedBaseNameAsksNothing();
    void runCycle_data();
    void runCycle();
    void opensOnTheMainWindow();
    void keys_data();
    void keys();
    void defaultLookFollowsTheFocus();
    void startButtonKeys_data();
    void startButtonKeys();
    void failedRenamesAreReported_data();
    void failedRenamesAreReported();
    void confirmationCountsTheDirectory();
    void listFollowsTheDirectoryWhileIdle();
    void directoryGoneAfterConfirmation_data();
    void directoryGoneAfterConfirmation();
    void failuresOutlastAStop();

private:
    // Sets up files and windows together; a test that needs something else in the directory first
    // has to put it there before this call.
    void touch(const QStringList &names);
    void makeWindows(const QString &directory);
    void closeWindows();
    void addFile(const QString &name);
    QStringList entries() const;
    void open();
    void runToFinishedView();
    bool mainWindowIdle() const;

    // The process's working directory before the test, to go back to once the windows are closed.
    QString m_startDirectory;
    std::unique_ptr<zorvel::ProgramWindows> m_windows;
    // The directory the files are made in. failuresOutlastAStop() works on a mount instead and
    // leaves this one empty.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Makes no windows: the tests first fill the directory, then call touch() or makeWindows().
void TestDialog::init()
{
    m_startDirectory = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The windows go and the process leaves the directory before the directory itself is removed.
void TestDialog::cleanup()
{
    closeWindows();
    m_dir.reset();
}

// May run twice in one test, from a scope guard and again from cleanup(): resetting an empty
// pointer does nothing, and the second change of directory leads to the same place.
void TestDialog::closeWindows()
{
    m_windows.reset();
    QDir::setCurrent(m_startDirectory);
}

// Fills the directory, then makes the windows on it as start-up does.
void TestDialog::touch(const QStringList &names)
{
    // Opening for writing creates an empty file, and the QFile closes it at the end of each turn.
    for (const QString &name : names) {
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Comes last so that the first listing already has the files and no test depends on the
    // watcher for them.
    makeWindows(m_dir->path());
}

// ProgramWindows is given no path: the directory reaches it as the process's working directory,
// which therefore has to be set first. Ends with the main window exposed and events settled.
void TestDialog::makeWindows(const QString &directory)
{
    QVERIFY(QDir::setCurrent(directory));
    m_windows = std::make_unique<zorvel::ProgramWindows>();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    fixture::settle();
    // The dialog comes with the first press of the start button.
    QVERIFY(!OKBottomDlg);
}

// Another file in the directory, after the windows have listed it.
void TestDialog::addFile(const QString &name)
{
    QFile file(m_dir->filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Takes in hidden entries and subdirectories, so a leftover temporary name or a blocking directory
// shows up in a comparison. The order is by name, which the expected lists follow.
QStringList TestDialog::entries() const
{
    return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Presses the start button and checks the confirm view whole. It serves first and later openings
// alike, so a trace of an earlier run, such as a taller dialog, fails here.
void TestDialog::open()
{
    Form1->Button1->click();
    fixture::settle();
    QVERIFY(OKBottomDlg->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(OKBottomDlg));
    // The main window is hidden while the question is up; it comes back, locked, once the run
    // starts.
    QVERIFY(!Form1->isVisible());
    QCOMPARE(OKBottomDlg->Label1->text(), confirmHeading);
    // The number is read from the list after the press, so this shows that dialog and list agree.
    // Tests that know the right number compare it themselves.
    QCOMPARE(OKBottomDlg->Label2->text(), confirmLine(Form1->FileListBox1->fileList().count()));
    QVERIFY(OKBottomDlg->OKBtn->isVisible());
    QVERIFY(OKBottomDlg->OKBtn->isDefault());
    QVERIFY(OKBottomDlg->CancelBtn->isVisible());
    QVERIFY(!OKBottomDlg->Button1->isVisible());
    // The size of the plain views; listing failures makes the dialog taller than 112.
    QCOMPARE(OKBottomDlg->size(), QSize(308, 112));
}

// Confirms and waits for the end. The wait has to spin the event loop, since the run works on a
// thread of its own and its end arrives as an event.
void TestDialog::runToFinishedView()
{
    open();
    OKBottomDlg->OKBtn->click();
    QTRY_VERIFY(OKBottomDlg->Button1->isVisible());
    QCOMPARE(OKBottomDlg->Label1->text(), finishedHeading);
    QVERIFY(OKBottomDlg->Button1->isVisible());
}

// The state the program rests in between runs: list, directory, drive and name controls usable,
// start button shown, dialog hidden. It dereferences the dialog, so the start button must have
// been pressed before.
bool TestDialog::mainWindowIdle() const
{
    return Form1->isVisible() && Form1->FileListBox1->isEnabled() && Form1->DirectoryListBox1->isEnabled() &&
           Form1->DriveComboBox1->isEnabled() && Form1->Edit1->isEnabled() && Form1->SpinEdit1->isEnabled() &&
           Form1->Button1->isVisible() && !OKBottomDlg->isVisible();
}

// Cancelling has to bring the main window back at once, without a wait, and leave both names
// alone.
void TestDialog::cancelRenamesNothing()
{
    touch({u"a.txt"_s, u"b.txt"_s});
    open();
    OKBottomDlg->CancelBtn->click();
    QVERIFY(mainWindowIdle());
    QCOMPARE(entries(), QStringList({u"a.txt"_s, u"b.txt"_s}));
}

// The base name is checked before the question is asked: the error box sits over the main window,
// and the dialog, though created by the press, stays hidden.
void TestDialog::refusedBaseNameAsksNothing()
{
    touch({u"a.txt"_s});
    // A slash separates directories, so it cannot be part of a file name.
    Form1->Edit1->setText(u"photos/"_s);
    // Has to exist before the click, because the box comes up during it.
    const ErrorBoxCloser closer;
    Form1->Button1->click();
    fixture::settle();
    QCOMPARE(closer.shown().size(), 1);
    QCOMPARE(closer.owners(), QList<QWidget *>{Form1});
    QVERIFY(!OKBottomDlg->isVisible());
    QVERIFY(mainWindowIdle());
    QCOMPARE(entries(), QStringList{u"a.txt"_s});
}

// The numbers follow the names without regard to case, not the order of creation: a.doc gets 0000,
// b.txt 0001 and C.TXT 0002. Extensions keep their case, and the second run counts from 10.
void TestDialog::runCycle_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("firstNames");
    QTest::addColumn<QStringList>("secondNames");

    QTest::newRow("three files") << QStringList{u"b.txt"_s, u"a.doc"_s, u"C.TXT"_s}
                                 << QStringList{u"FaileName_0000.doc"_s, u"FaileName_0001.txt"_s,
                                                u"FaileName_0002.TXT"_s}
                                 << QStringList{u"Next_0010.doc"_s, u"Next_0011.txt"_s, u"Next_0012.TXT"_s};
    // With no files the views still come one after the other, with 0 in their lines.
    QTest::newRow("empty directory") << QStringList() << QStringList() << QStringList();
}

// Two whole cycles: the running view is on screen while the files are renamed, takes no input, and
// after "了解" the start button opens the dialog again for another run.
void TestDialog::runCycle()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, firstNames);
    QFETCH(QStringList, secondNames);
    const int n = int(files.size());
    touch(files);

    // Each view's message lines take the size of their text.
    const auto linesFitTheirText = [] {
        // Called in the confirm and finished views, whose texts differ in length, so a size kept
        // from an earlier view would be noticed.
        for (const QLabel *label : {OKBottomDlg->Label1, OKBottomDlg->Label2})
            QCOMPARE(label->size(), label->sizeHint());
    };
    // One run from the start button back to the idle window. It leaves the dialog hidden, which is
    // what lets it be called again with other settings.
    const auto runOnce = [&](const QStringList &expected) {
        open();
        linesFitTheirText();
        OKBottomDlg->OKBtn->click();
        // The run goes on a thread of its own: until its end reaches the window, the dialog shows the
        // running view and takes no key nor close.
        TOKBottomDlg *dlg = OKBottomDlg;
        // Checked straight after the click with no wait in between, so the heading must already be
        // set when the click returns.
        QCOMPARE(dlg->Label1->text(), runningHeading);
        QCOMPARE(dlg->Label2->text(), runningLine(n));
        QVERIFY(dlg->ProgressLine->isVisible());
        QVERIFY(Form1->isVisible());
        // The main window is visible again during the run but locked, so neither the directory nor
        // the new name can be changed under it.
        QVERIFY(!Form1->FileListBox1->isEnabled() && !Form1->DirectoryListBox1->isEnabled() &&
                !Form1->DriveComboBox1->isEnabled() && !Form1->Edit1->isEnabled() &&
                !Form1->SpinEdit1->isEnabled() && !Form1->Button1->isVisible());
        QVERIFY(!dlg->OKBtn->isVisible() && !dlg->CancelBtn->isVisible() && !dlg->Button1->isVisible());
        // Return, Esc and the close box would confirm, cancel or close in the other views; here
        // the heading must still be the running one after all three.
        QTest::keyClick(dlg, Qt::Key_Return);
        QTest::keyClick(dlg, Qt::Key_Escape);
        dlg->close();
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->Label1->text(), runningHeading);

        QTRY_VERIFY(OKBottomDlg->Button1->isVisible());
        QCOMPARE(OKBottomDlg->Label1->text(), finishedHeading);
        QCOMPARE(OKBottomDlg->Label2->text(), finishedLine(n));
        linesFitTheirText();
        QVERIFY(OKBottomDlg->Button1->isVisible());
        QVERIFY(!OKBottomDlg->OKBtn->isVisible());
        QVERIFY(!OKBottomDlg->CancelBtn->isVisible());
        QVERIFY(!OKBottomDlg->ProgressLine->isVisible());
        QVERIFY(!OKBottomDlg->FailureSummary->isVisible());
        QCOMPARE(OKBottomDlg->size(), QSize(308, 112));
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form1->Button1->isVisible());
        // Compares the whole directory, so a file left under a temporary name would fail as surely
        // as a wrong number.
        QCOMPARE(entries(), expected);

        OKBottomDlg->Button1->click();
        QVERIFY(mainWindowIdle());
    };

    // Uses the untouched controls, which give the base name FaileName_ and the number 0.
    runOnce(firstNames);
    Form1->Edit1->setText(u"Next_"_s);
    Form1->SpinEdit1->setValue(10);
    // Starts from the names the first run made: FaileName_0000.doc becomes Next_0010.doc, and so
    // on.
    runOnce(secondNames);
}

// Two places are tried in one session, so a dialog that was placed once and stayed there would
// fail the second time.
void TestDialog::opensOnTheMainWindow()
{
    touch({u"a.txt"_s});
    for (const QPoint place : {QPoint(200, 150), QPoint(30, 400)}) {
        Form1->move(place);
        open();
        QCOMPARE(OKBottomDlg->pos(), Form1->pos());
        OKBottomDlg->CancelBtn->click();
        // The main window was hidden meanwhile and has to reappear where it was.
        QCOMPARE(Form1->pos(), place);
    }
}

// One row per key and view. QTest checks each value against its column's type, which is why keys
// are cast to int and modifiers are spelled out as Qt::KeyboardModifiers.
void TestDialog::keys_data()
{
    QTest::addColumn<bool>("finishedView");
    QTest::addColumn<QString>("focus"); // the button given the focus first, if any
    QTest::addColumn<int>("key");       // 0: the frame's close box
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Outcome>("outcome");

    const auto none = Qt::KeyboardModifiers();
    QTest::newRow("confirm: Enter presses OK")
        << false << QString() << int(Qt::Key_Return) << none << Outcome::Run;
    // The keypad's Enter comes with KeypadModifier set, which must not count as a modifier held
    // down, unlike Shift in the rows below.
    QTest::newRow("confirm: keypad Enter") << false << QString() << int(Qt::Key_Enter)
                                           << Qt::KeyboardModifiers(Qt::KeypadModifier) << Outcome::Run;
    // Enter goes to the button with the focus, so here it cancels although OK was the default at
    // opening.
    QTest::newRow("confirm: Enter on Cancel")
        << false << u"CancelBtn"_s << int(Qt::Key_Return) << none << Outcome::Cancel;
    QTest::newRow("confirm: Esc") << false << QString() << int(Qt::Key_Escape) << none << Outcome::Cancel;
    QTest::newRow("confirm: Shift+Enter") << false << QString() << int(Qt::Key_Return)
                                          << Qt::KeyboardModifiers(Qt::ShiftModifier) << Outcome::Nothing;
    // With Ctrl or Shift held, Enter does nothing even on a focused button.
    QTest::newRow("confirm: Ctrl+Enter on OK")
        << false << u"OKBtn"_s << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier)
        << Outcome::Nothing;
    QTest::newRow("confirm: Shift+Enter on Cancel")
        << false << u"CancelBtn"_s << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier)
        << Outcome::Nothing;
    QTest::newRow("confirm: Alt+Esc") << false << QString() << int(Qt::Key_Escape)
                                      << Qt::KeyboardModifiers(Qt::AltModifier) << Outcome::Nothing;
    QTest::newRow("confirm: close box") << false << QString() << 0 << none << Outcome::Cancel;
    // Unlike the confirm view, the finished view does not react to Enter unless its button has the
    // focus.
    QTest::newRow("finished: Enter without focus")
        << true << QString() << int(Qt::Key_Return) << none << Outcome::Nothing;
    QTest::newRow("finished: Esc without focus")
        << true << QString() << int(Qt::Key_Escape) << none << Outcome::Nothing;
    QTest::newRow("finished: Enter on 了解")
        << true << u"Button1"_s << int(Qt::Key_Return) << none << Outcome::Acknowledge;
    // Esc does not acknowledge, even on the button; the close box in the last row does.
    QTest::newRow("finished: Esc on 了解")
        << true << u"Button1"_s << int(Qt::Key_Escape) << none << Outcome::Nothing;
    QTest::newRow("finished: Shift+Enter on 了解")
        << true << u"Button1"_s << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier)
        << Outcome::Nothing;
    QTest::newRow("finished: close box") << true << QString() << 0 << none << Outcome::Acknowledge;
}

// Brings up the view the row asks for, gives the focus, sends the key and checks the outcome
// against what was recorded before.
void TestDialog::keys()
{
    QFETCH(bool, finishedView);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Outcome, outcome);

    touch({u"a.txt"_s});
    const QStringList before = entries();
    if (finishedView)
        runToFinishedView();
    else
        open();
    // Differs from the first record in the finished view, where a.txt has already become
    // FaileName_0000.txt.
    const QStringList afterOpening = entries();
    const QString heading = OKBottomDlg->Label1->text();
    // The dialog itself, not only by sharing its owner's activation.
    OKBottomDlg->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(OKBottomDlg));
    if (!focus.isEmpty()) {
        // Looks the button up by object name, so the names in the rows must match those set in the
        // dialog.
        auto *button = OKBottomDlg->findChild<QPushButton *>(focus);
        QVERIFY(button);
        button->setFocus();
        QVERIFY(button->hasFocus());
    }

    // No key has the code 0, so 0 can stand for the close box.
    if (key == 0)
        OKBottomDlg->close();
    else
        // To the focused control, as the keyboard sends it; what that leaves goes up to the dialog.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : OKBottomDlg, Qt::Key(key),
                        modifiers);

    switch (outcome) {
    case Outcome::Nothing:
        QVERIFY(OKBottomDlg->isVisible());
        QCOMPARE(OKBottomDlg->Label1->text(), heading);
        QCOMPARE(entries(), afterOpening);
        break;
    case Outcome::Run:
        // Has to wait, since the renaming ends on another thread; the other outcomes are checked
        // at once.
        QTRY_COMPARE(OKBottomDlg->Label1->text(), finishedHeading);
        QCOMPARE(entries(), QStringList{u"FaileName_0000.txt"_s});
        break;
    case Outcome::Cancel:
        QVERIFY(mainWindowIdle());
        QCOMPARE(entries(), before);
        break;
    case Outcome::Acknowledge:
        QVERIFY(mainWindowIdle());
        break;
    }
}

// The button Enter would press is the one drawn as the default.
void TestDialog::defaultLookFollowsTheFocus()
{
    // The focus is moved to Cancel and back to OK, and both buttons are checked after each move,
    // so exactly one of them is the default.
    touch({u"a.txt"_s});
    open();
    OKBottomDlg->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(OKBottomDlg));
    OKBottomDlg->CancelBtn->setFocus(Qt::TabFocusReason);
    QVERIFY(OKBottomDlg->CancelBtn->isDefault());
    QVERIFY(!OKBottomDlg->OKBtn->isDefault());
    OKBottomDlg->OKBtn->setFocus(Qt::BacktabFocusReason);
    QVERIFY(OKBottomDlg->OKBtn->isDefault());
    QVERIFY(!OKBottomDlg->CancelBtn->isDefault());
}

// Return and Enter are different key codes, and Space is a button's usual key; each of the three
// must open the dialog.
void TestDialog::startButtonKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// The focused start button opens the dialog from the keyboard. A key held down goes on repeating in the
// dialog, where it must not confirm: only a new press does.
void TestDialog::startButtonKeys()
{
    QFETCH(int, key);

    touch({u"a.txt"_s});
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Form1->Button1->setFocus(Qt::TabFocusReason);
    // Presses and releases; the repeat of a held key is imitated further down by a hand-made
    // event.
    QTest::keyClick(Form1->Button1, Qt::Key(key));
    fixture::settle();
    QVERIFY(OKBottomDlg->isVisible());
    QCOMPARE(OKBottomDlg->Label2->text(), confirmLine(1));

    OKBottomDlg->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(OKBottomDlg));
    // The last argument marks the event as an automatic repeat, which is what sets it apart from a
    // new press.
    QKeyEvent repeated(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    // sendEvent() delivers the event before it returns, so the checks can follow directly.
    QApplication::sendEvent(QApplication::focusWidget(), &repeated);
    QVERIFY(OKBottomDlg->OKBtn->isVisible());
    QCOMPARE(entries(), QStringList{u"a.txt"_s});

    // The same place gets a genuine press, which shows that the repeat was ignored for being one
    // and not for want of focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(OKBottomDlg->Label1->text(), finishedHeading);
    QCOMPARE(entries(), QStringList{u"FaileName_0000.txt"_s});
}

// Renaming goes in two passes, to a temporary name and then to the final one; the rows block one
// pass each.
void TestDialog::failedRenamesAreReported_data()
{
    QTest::addColumn<QString>("occupied"); // a subdirectory holding a name the run needs
    QTest::addColumn<QStringList>("finalNames");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("line");

    // b.txt becomes ZORVEL_TMPFILE_0001.txt, finds FaileName_0001.txt taken by the subdirectory
    // and stays under its temporary name. The FaileName_0001.txt expected here is the
    // subdirectory.
    QTest::newRow("final name taken")
        << u"FaileName_0001.txt"_s
        << QStringList{u"FaileName_0000.txt"_s, u"FaileName_0001.txt"_s, u"FaileName_0002.txt"_s,
                       u"ZORVEL_TMPFILE_0001.txt"_s}
        << u"1個のファイルは名前を変更できませんでした。ファイルは一時ファイル名（ZORVEL_TMPFILE_…）1個"
           u"（ZORVEL_TMPFILE_0001.txt）、新しい名前2個です。"_s
        << u"ZORVEL_TMPFILE_0001.txt → FaileName_0001.txt：同じ名前のファイルがあります"_s;
    // a.txt cannot take its temporary name but still ends up as FaileName_0000.txt; the
    // ZORVEL_TMPFILE_0000.txt expected here is the subdirectory.
    QTest::newRow("temporary name taken")
        << u"ZORVEL_TMPFILE_0000.txt"_s
        << QStringList{u"FaileName_0000.txt"_s, u"FaileName_0001.txt"_s, u"FaileName_0002.txt"_s,
                       u"ZORVEL_TMPFILE_0000.txt"_s}
        << u"1個のファイルは一時ファイル名にできませんでした。"_s
        << u"a.txt → ZORVEL_TMPFILE_0000.txt：同じ名前のファイルがあります"_s;
}

void TestDialog::failedRenamesAreReported()
{
    QFETCH(QString, occupied);
    QFETCH(QStringList, finalNames);
    QFETCH(QString, summary);
    QFETCH(QString, line);

    // A directory cannot be replaced by renaming a file onto it. It is made before the windows, so
    // it is there from the first listing.
    QVERIFY(QDir(m_dir->path()).mkdir(occupied));
    touch({u"a.txt"_s, u"b.txt"_s, u"c.txt"_s});
    runToFinishedView();
    QCOMPARE(entries(), finalNames);
    // The file that failed is counted as well: three were dealt with, though one lacks its new
    // name.
    QCOMPARE(OKBottomDlg->Label2->text(), finishedLine(3));
    QVERIFY(OKBottomDlg->FailureSummary->isVisible());
    // Broken into lines where the text may break.
    QCOMPARE(OKBottomDlg->FailureSummary->text().remove(u'\n'), summary);
    QVERIFY(OKBottomDlg->FailureList->isVisible());
    QCOMPARE(OKBottomDlg->FailureList->toPlainText(), line);
    // Taller than the plain view, and the list ends inside the dialog rather than being cut off.
    QVERIFY(OKBottomDlg->height() > 112);
    QVERIFY(OKBottomDlg->FailureList->geometry().bottom() < OKBottomDlg->height());

    // The next opening is the plain confirm view again.
    OKBottomDlg->Button1->click();
    // open() also checks the size, so the dialog has to shrink back to 308 by 112.
    open();
    QVERIFY(!OKBottomDlg->FailureSummary->isVisible());
    QVERIFY(!OKBottomDlg->FailureList->isVisible());
}

void TestDialog::confirmationCountsTheDirectory()
{
    touch({u"a.txt"_s});
    // Before the window could hear of it.
    addFile(u"b.txt"_s);
    open();
    // The window listed one file; 2 means that the press of the start button read the directory
    // anew.
    QCOMPARE(OKBottomDlg->Label2->text(), confirmLine(2));
}

// While the window is idle the list follows its directory; from the confirmation to the acknowledgement it
// stays as the confirmation counted it.
void TestDialog::listFollowsTheDirectoryWhileIdle()
{
    // The list below is a reference to the box's own, so its count changes as the box is updated.
    touch({u"a.txt"_s});
    const zorvel::FileList &list = Form1->FileListBox1->fileList();
    addFile(u"b.txt"_s);
    QTRY_COMPARE(list.count(), 2);

    open();
    addFile(u"c.txt"_s);
    // Nothing can be waited for when nothing should happen, so this allows three of the watcher's
    // shortest pauses for an unwanted update to show itself.
    QTest::qWait(3 * zorvel::DirectoryWatcher::shortestPause);
    QCOMPARE(list.count(), 2);
    QCOMPARE(OKBottomDlg->Label2->text(), confirmLine(2));
    OKBottomDlg->CancelBtn->click();
    // c.txt came while the question was up; it is not lost but appears once the window is idle.
    QTRY_COMPARE(list.count(), 3);

    runToFinishedView();
    addFile(u"d.txt"_s);
    QTest::qWait(3 * zorvel::DirectoryWatcher::shortestPause);
    QCOMPARE(list.count(), 3);
    QCOMPARE(OKBottomDlg->Label2->text(), finishedLine(3));
    OKBottomDlg->Button1->click();
    QTRY_COMPARE(list.count(), 4);
}

// The rows differ in what becomes of the confirmed directory: with "removed" the run stops with
// one error box, with "moved away" it finishes without one.
void TestDialog::directoryGoneAfterConfirmation_data()
{
    QTest::addColumn<bool>("moved");        // moved away rather than removed
    QTest::addColumn<QStringList>("names"); // in the moved directory afterwards
    QTest::addColumn<QStringList>("runErrors");
    QTest::addColumn<QStringList>("runDetails");
    QTest::newRow("removed") << false << QStringList() << QStringList{u"不正なﾌｧｲﾙ名です."_s}
                             << QStringList{u"ファイルは元の名前のまま3個（a.txt、b.txt、c.txt）です。"_s};
    QTest::newRow("moved away") << true
                                << QStringList{u"FaileName_0000.txt"_s, u"FaileName_0001.txt"_s,
                                               u"FaileName_0002.txt"_s}
                                << QStringList() << QStringList();
}

// The run holds the directory the user confirmed: moved away, its files are renamed where it went; removed,
// the run stops before it touches anything, says so over the dialog, and the window goes back to idle.
// Idle again, the window leaves the directory for the one above it, and says so over itself.
void TestDialog::directoryGoneAfterConfirmation()
{
    QFETCH(bool, moved);
    QFETCH(QStringList, names);
    QFETCH(QStringList, runErrors);
    QFETCH(QStringList, runDetails);

    // Taken while the directory still exists, since canonicalPath() is empty for a path that is
    // gone.
    const QString path = QDir(m_dir->path()).canonicalPath();
    const QString parent = QFileInfo(path).path();
    touch({u"a.txt"_s, u"b.txt"_s, u"c.txt"_s});
    open();
    const QString movedPath = m_dir->path() + u"-moved"_s;
    if (moved)
        QVERIFY(QDir().rename(m_dir->path(), movedPath));
    else
        QVERIFY(QDir(m_dir->path()).removeRecursively());

    const ErrorBoxCloser closer;
    OKBottomDlg->OKBtn->click();
    // The two rows end differently: a run that finished shows its button, a run that stopped goes
    // straight back to the idle window.
    QTRY_VERIFY(OKBottomDlg->Button1->isVisible() || mainWindowIdle());
    QCOMPARE(closer.shown(), runErrors);
    QCOMPARE(closer.details(), runDetails);
    // One dialog pointer per expected box; with no expected errors the list is empty.
    QCOMPARE(closer.owners(), QList<QWidget *>(runErrors.size(), OKBottomDlg));
    if (moved) {
        QVERIFY(!OKBottomDlg->FailureSummary->isVisible());
        OKBottomDlg->Button1->click();
        QCOMPARE(QDir(movedPath).entryList(QDir::Files, QDir::Name), names);
        // The moved directory is no longer where the QTemporaryDir made it, so the test removes it
        // itself.
        QVERIFY(QDir(movedPath).removeRecursively());
    }
    QVERIFY(mainWindowIdle());
    QVERIFY(!OKBottomDlg->ProgressLine->isVisible());

    // One box more than the run raised, in both rows: this one comes from the idle window when it
    // finds its directory gone.
    QTRY_COMPARE(closer.shown().size(), runErrors.size() + 1);
    QCOMPARE(closer.shown().last(), u"不正なﾌｧｲﾙ名です."_s);
    QCOMPARE(closer.details().last(),
             u"「%1」は削除されたか移動されました。代わりに「%2」を表示しています。"_s.arg(path, parent));
    QCOMPARE(closer.owners().last(), Form1);
    QCOMPARE(Form1->FileListBox1->fileList().directory(), QFile::encodeName(parent));
}

// The last look at the directory fails after a rename of the second pass failed: the error box says
// where the files stand, and the dialog then keeps the failure until 了解.
void TestDialog::failuresOutlastAStop()
{
    // The held rename is the last of the second pass, which gives the test a fixed moment at which
    // a.txt is done and b.txt has failed.
    realmedia::Mount mount(realmedia::Medium::FaultFs, {u"--hold=rename:FaileName_0002*"_s});
    REALMEDIA_MOUNT(mount);
    const QByteArray dir = mount.path();
    // The directory occupies b.txt's final name, so its second rename fails before the hold is
    // reached.
    QVERIFY(fixture::makeDirectory(dir, "FaileName_0001.txt"));
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        QVERIFY(fixture::touch(dir, name));
    // The mount cannot go while the windows watch it.
    const auto windowsClosed = qScopeGuard([this] { closeWindows(); });
    makeWindows(QFile::decodeName(dir));

    const ErrorBoxCloser closer;
    open();
    OKBottomDlg->OKBtn->click();
    // Once this rename is held, the run cannot reach its last look at the directory, so the fault
    // can be set without a race.
    QTRY_COMPARE_WITH_TIMEOUT(mount.held(),
                              QByteArrayList{"rename /ZORVEL_TMPFILE_0002.txt /FaileName_0002.txt"}, 30000);
    // Takes the place of the hold: the waiting rename goes through, as FaileName_0002.txt below
    // shows, and the next reading of the directory fails.
    QVERIFY(mount.setFaults({u"--readdir-eio-after=0"_s}));
    QTRY_VERIFY(OKBottomDlg->Button1->isVisible());
    QCOMPARE(closer.shown(), QStringList{u"I/O ｴﾗｰ (21)."_s});
    QCOMPARE(closer.details(), QStringList{u"ファイルは一時ファイル名（ZORVEL_TMPFILE_…）1個"
                                           u"（ZORVEL_TMPFILE_0001.txt）、新しい名前2個です。"_s});
    // A stop with failures to show keeps the dialog open under a heading of its own instead of
    // returning to the idle window.
    QCOMPARE(OKBottomDlg->Label1->text(), u"ファイル名変更を中止しました。"_s);
    QVERIFY(OKBottomDlg->FailureList->isVisible());
    QCOMPARE(OKBottomDlg->FailureList->toPlainText(),
             u"ZORVEL_TMPFILE_0001.txt → FaileName_0001.txt：同じ名前のファイルがあります"_s);
    // Read from the backing directory, because reading through the mount fails at this point.
    QCOMPARE(fixture::entries(mount.backing()),
             (QByteArrayList{"FaileName_0000.txt", "FaileName_0001.txt", "FaileName_0002.txt",
                             "ZORVEL_TMPFILE_0001.txt"}));

    // Cleared before the acknowledgement, so that the idle window can read its directory again.
    QVERIFY(mount.setFaults({}));
    OKBottomDlg->Button1->click();
    QVERIFY(mainWindowIdle());
}

QTEST_MAIN(TestDialog)
#include "tst_dialog.moc"
