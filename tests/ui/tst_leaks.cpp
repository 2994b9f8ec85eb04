// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZORVELOK.h"
#include "Zorvel100.h"
#include "fixture.h"
#include "programwindows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QStringList widgetClasses(const QWidgetList &widgets)
{
    QStringList names;
    for (const QWidget *widget : widgets)
        names << QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
    return names;
}

} // namespace

// LeakSanitizer sees no widget that is never deleted: the application keeps a list of every widget, so a
// forgotten one is still reachable at exit. This test closes that gap: after the windows' whole life (a run
// with a failure reported, an error box, another directory) deleting the main window must leave no widget
// behind; LeakSanitizer, on for every test, checks the rest of the memory at exit.
class TestLeaks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowsLeaveNoWidget();
};

void TestLeaks::windowsLeaveNoWidget()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    for (const QString &name : {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s}) {
        QFile file(tmp.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A name the run needs, held by a subdirectory: the finished view lists a failure.
    QVERIFY(QDir(tmp.path()).mkdir(u"FaileName_0001.txt"_s));
    const QString start = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tmp.path()));
    const QWidgetList before = QApplication::allWidgets();

    auto windows = std::make_unique<zorvel::ProgramWindows>();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    fixture::settle();

    Form1->Button1->click();

    fixture::settle();
    OKBottomDlg->OKBtn->click();
    QTRY_VERIFY(OKBottomDlg->Button1->isVisible());
    QVERIFY(OKBottomDlg->FailureList->isVisible());
    OKBottomDlg->Button1->click();

    // A refused base name shows the error box; closed as soon as it is up.
    QTimer closer;
    int boxes = 0;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            ++boxes;
            box->accept();
        }
    });
    closer.start(10);
    Form1->Edit1->setText(u"x/"_s);
    Form1->Button1->click();
    fixture::settle();
    closer.stop();
    QCOMPARE(boxes, 1);

    Form1->FileListBox1->fileList().setDirectory(QFile::encodeName(tmp.filePath(u"FaileName_0001.txt"_s)),
                                                 {});

    // Deleted while that read is still going: it ends on its own.
    windows.reset();
    fixture::settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDir::setCurrent(start);

    QWidgetList left = QApplication::allWidgets();
    for (QWidget *widget : before)
        left.removeOne(widget);
    QCOMPARE(widgetClasses(left), QStringList());
}

QTEST_MAIN(TestLeaks)
#include "tst_leaks.moc"
