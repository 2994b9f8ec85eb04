// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZORVELOK.h"
#include "Zorvel100.h"
#include "fixture.h"
#include "programwindows.h"
#include "realmedia.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <memory>

using realmedia::Medium;
using namespace Qt::StringLiterals;

namespace {

// Counts the paints a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The program's windows in the mount's directory; the directory they started in is current again
// afterwards, so that the medium can be unmounted.
class WindowsOnMedium
{
public:
    // beforeWindows is done in the directory, before the windows are made.
    explicit WindowsOnMedium(const QByteArray &directory, const std::function<void()> &beforeWindows = {})
        : m_start(QDir::currentPath())
    {
        QDir::setCurrent(QFile::decodeName(directory));
        if (beforeWindows)
            beforeWindows();
        m_windows = std::make_unique<zorvel::ProgramWindows>();
        Form1->show();
    }
    ~WindowsOnMedium()
    {
        close();
        QDir::setCurrent(m_start);
    }
    void close() { m_windows.reset(); }

private:
    QString m_start;
    std::unique_ptr<zorvel::ProgramWindows> m_windows;
};

QLabel *notice()
{
    return Form1->FileListBox1->silenceNotice();
}

// The window goes on while the medium holds a read: a timer fires and the window paints, the read still
// held, and after a while the file list says that the medium does not answer.
void checkAliveAndTold(realmedia::Mount &mount, const QByteArray &held)
{
    QTRY_COMPARE(mount.held(), QByteArrayList{held});
    PaintCounter counter(Form1);
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    Form1->update();
    QTRY_VERIFY(fired && counter.paints > 0);
    Form1->move(200, 150);
    QTRY_COMPARE(Form1->pos(), QPoint(200, 150));
    QVERIFY(!Form1->Button1->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(notice()->isVisible(), 10000);
    QVERIFY2(notice()->text().startsWith(u"メディアが応答しません（"_s), qPrintable(notice()->text()));
    QCOMPARE(notice()->geometry(), Form1->FileListBox1->viewport()->rect());
    QCOMPARE(mount.held(), QByteArrayList{held});
}

// The state of the process's main thread, as /proc tells it: 'Z' once it has ended.
char mainThreadState(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || end + 2 >= line.size() ? '?' : line.at(end + 2);
}

QByteArrayList listed()
{
    return fixture::listed(Form1->FileListBox1->fileList());
}

} // namespace

// A medium that holds a directory read for as long as it likes, as a server or card that stops answering
// does: the window stays alive, says so, can be closed, and lists the directory once the medium answers.
class TestUnansweringMedium : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startDirectory_data();
    void startDirectory();
    void openedFolder_data();
    void openedFolder();
    void startButton();
    void runAsksOnItsThread();
    void directoryThatWent();
    void endSignal();

private:
    // A fault filesystem holding two photos, and a folder of three.
    bool fill(const realmedia::Mount &mount);
};

bool TestUnansweringMedium::fill(const realmedia::Mount &mount)
{
    const QByteArray root = mount.path();
    return fixture::write(root, "a.jpg", "a") && fixture::write(root, "b.jpg", "b") &&
           fixture::makeDirectory(root, "photos") && fixture::write(root + "/photos", "c.jpg", "c") &&
           fixture::write(root + "/photos", "d.jpg", "d") && fixture::write(root + "/photos", "e.jpg", "e");
}

void TestUnansweringMedium::startDirectory_data()
{
    QTest::addColumn<QByteArray>("start"); // below the mount
    QTest::addColumn<QString>("hold");
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<QByteArrayList>("files");
    QTest::newRow("its listing") << QByteArray() << u"--hold=readdir"_s << QByteArray("readdir /")
                                 << QByteArrayList{"a.jpg", "b.jpg"};
    // As a server that has gone answers: not even a look at a directory's attributes, which a folder's
    // path is checked by at every lookup.
    QTest::newRow("every look at it, in a folder")
        << QByteArray("/photos") << u"--hold=getattr"_s << QByteArray("getattr /photos")
        << QByteArrayList{"c.jpg", "d.jpg", "e.jpg"};
}

// The first window comes up while the start directory does not answer.
void TestUnansweringMedium::startDirectory()
{
    QFETCH(QByteArray, start);
    QFETCH(QString, hold);
    QFETCH(QByteArray, held);
    QFETCH(QByteArrayList, files);
    realmedia::Mount mount(Medium::FaultFs);
    REALMEDIA_MOUNT(mount);
    QVERIFY(fill(mount));
    const QByteArray directory = mount.path() + start;
    WindowsOnMedium windows(directory, [&] { QVERIFY(mount.setFaults({hold})); });
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    checkAliveAndTold(mount, held);
    QVERIFY(listed().isEmpty());

    QVERIFY(mount.setFaults({}));
    QTRY_COMPARE(listed(), files);
    QVERIFY(!notice()->isVisible());
    QVERIFY(Form1->Button1->isEnabled());
    QCOMPARE(Form1->FileListBox1->fileList().directory(), directory);
}

void TestUnansweringMedium::openedFolder_data()
{
    QTest::addColumn<bool>("closed"); // the window closed while the folder does not answer
    QTest::newRow("answers again") << false;
    QTest::newRow("closed meanwhile") << true;
}

// A folder opened in the directory list that does not answer: the list stays on the directory it shows
// until the folder answers, and a window closed meanwhile goes at once.
void TestUnansweringMedium::openedFolder()
{
    QFETCH(bool, closed);
    realmedia::Mount mount(Medium::FaultFs);
    REALMEDIA_MOUNT(mount);
    QVERIFY(fill(mount));
    WindowsOnMedium windows(mount.path());
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    fixture::settle();
    QVERIFY(mount.setFaults({u"--hold=readdir:photos"_s}));

    zorvel::DirectoryListBox *directories = Form1->DirectoryListBox1;
    QListWidgetItem *line = directories->findItems(u"photos"_s, Qt::MatchExactly).value(0);
    QVERIFY(line);
    // Through the window, as the platform delivers a double click.
    QTest::mouseDClick(Form1->windowHandle(), Qt::LeftButton, {},
                       directories->viewport()->mapTo(Form1, directories->visualItemRect(line).center()));
    checkAliveAndTold(mount, "readdir /photos");
    QCOMPARE(listed(), (QByteArrayList{"a.jpg", "b.jpg"}));
    QCOMPARE(directories->directory(), mount.path());

    if (closed) {
        Form1->close();
        QVERIFY(!Form1->isVisible());
        // The read that still waits is left to end on its own.
        windows.close();
        QVERIFY(mount.setFaults({}));
        fixture::settle();
        return;
    }
    QVERIFY(mount.setFaults({}));
    QTRY_COMPARE(listed(), (QByteArrayList{"c.jpg", "d.jpg", "e.jpg"}));
    QCOMPARE(directories->directory(), mount.path() + "/photos");
    QVERIFY(!notice()->isVisible());
    QVERIFY(Form1->Button1->isEnabled());
}

// The start button's re-read waits for the medium: the confirmation comes once it has answered, and
// counts what the directory holds then.
void TestUnansweringMedium::startButton()
{
    realmedia::Mount mount(Medium::FaultFs);
    REALMEDIA_MOUNT(mount);
    QVERIFY(fill(mount));
    WindowsOnMedium windows(mount.path());
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    fixture::settle();
    QVERIFY(mount.setFaults({u"--hold=readdir"_s}));

    Form1->Button1->click();
    checkAliveAndTold(mount, "readdir /");
    QVERIFY(!OKBottomDlg->isVisible());
    QVERIFY(fixture::write(mount.backing(), "f.jpg", "f"));

    QVERIFY(mount.setFaults({}));
    QTRY_VERIFY(OKBottomDlg->isVisible());
    QCOMPARE(OKBottomDlg->Label2->text(), u"3個のファイルを処理します。　よろしいですか？"_s);
    OKBottomDlg->CancelBtn->click();
    QTRY_VERIFY(Form1->Button1->isEnabled());
}

// Neither the start button nor OK makes the run ask the medium anything on the window's thread: what the
// run needs to know of the medium comes with the re-read, and it opens the directory on its own thread.
void TestUnansweringMedium::runAsksOnItsThread()
{
    realmedia::Mount mount(Medium::FaultFs);
    REALMEDIA_MOUNT(mount);
    QVERIFY(fill(mount));
    WindowsOnMedium windows(mount.path());
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    fixture::settle();

    QVERIFY(mount.setFaults({u"--hold=statfs"_s}));
    Form1->Button1->click();
    checkAliveAndTold(mount, "statfs /");
    QVERIFY(mount.setFaults({}));
    QTRY_VERIFY(OKBottomDlg->isVisible());

    QVERIFY(mount.setFaults({u"--hold=opendir"_s}));
    OKBottomDlg->OKBtn->click();
    QTRY_COMPARE(mount.held(), QByteArrayList{"opendir /"});
    PaintCounter counter(OKBottomDlg);
    OKBottomDlg->update();
    QTRY_VERIFY(counter.paints > 0);
    QTRY_VERIFY_WITH_TIMEOUT(OKBottomDlg->ProgressLine->text().startsWith(u"メディアが応答しません（"_s),
                             10000);
    QVERIFY(mount.setFaults({}));
    QTRY_VERIFY_WITH_TIMEOUT(OKBottomDlg->Button1->isVisible(), 30000);
    QCOMPARE(listed(), (QByteArrayList{"FaileName_0000.jpg", "FaileName_0001.jpg"}));
    OKBottomDlg->Button1->click();
}

// The listed directory moved away on a medium that then holds the look-up of its old path: the window
// asks on a read's thread whether the directory went, and leaves it once the medium has answered.
void TestUnansweringMedium::directoryThatWent()
{
    realmedia::Mount mount(Medium::FaultFs);
    REALMEDIA_MOUNT(mount);
    QVERIFY(fill(mount));
    WindowsOnMedium windows(mount.path() + "/photos");
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    fixture::settle();
    QCOMPARE(listed(), (QByteArrayList{"c.jpg", "d.jpg", "e.jpg"}));

    // Through the mount, so that the window hears of it; held before the window looks.
    QVERIFY(QDir().rename(QFile::decodeName(mount.path() + "/photos"),
                          QFile::decodeName(mount.path() + "/moved")));
    QVERIFY(mount.setFaults({u"--hold=getattr:photos"_s}));
    checkAliveAndTold(mount, "getattr /photos");

    QStringList boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << box->informativeText();
            box->accept();
        }
    });
    closer.start(10);
    QVERIFY(mount.setFaults({}));
    QTRY_COMPARE(listed(), (QByteArrayList{"a.jpg", "b.jpg"}));
    QCOMPARE(Form1->FileListBox1->fileList().directory(), mount.path());
    QTRY_COMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(u"「%1/photos」"_s.arg(QFile::decodeName(mount.path()))),
             qPrintable(boxes.first()));
}

// The program itself, its start directory not answering, ends when it is asked to: all of it but the
// read, which the kernel keeps until the medium answers; its windows go with its main thread.
void TestUnansweringMedium::endSignal()
{
    realmedia::Mount mount(Medium::FaultFs);
    REALMEDIA_MOUNT(mount);
    QVERIFY(fill(mount));
    QVERIFY(mount.setFaults({u"--hold=readdir"_s}));
    QProcess program;
    program.setWorkingDirectory(QFile::decodeName(mount.path()));
    program.start(QStringLiteral(ZORVEL_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(mount.held(), QByteArrayList{"readdir /"}, 10000);

    ::kill(pid_t(program.processId()), SIGTERM);
    QTRY_COMPARE_WITH_TIMEOUT(mainThreadState(program.processId()), 'Z', 10000);
    QCOMPARE(mount.held(), QByteArrayList{"readdir /"});
    QVERIFY(mount.setFaults({}));
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
}

QTEST_MAIN(TestUnansweringMedium)
#include "tst_unansweringmedium.moc"
