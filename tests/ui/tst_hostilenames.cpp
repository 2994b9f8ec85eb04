// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZORVELOK.h"
#include "Zorvel100.h"
#include "error.h"
#include "errorbox.h"
#include "fixture.h"
#include "hints.h"
#include "programwindows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The label of the tool tip that is up, if one is.
QLabel *toolTipLabel()
{
    // QToolTip tells its text but not its text format, so the label itself is looked up among the
    // top-level widgets by the name Qt gives it. A hidden one is passed over, as it may be left
    // from an earlier tip.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->objectName() == u"qtooltip_label"_s)
            return qobject_cast<QLabel *>(window);
    }
    return nullptr;
}

// Left-to-right marks are the windows' own: a name shows its own escaped.
QString withoutMarks(QString text)
{
    return text.remove(QChar(0x200E));
}

// Reads the display text of the first column, which is what the user sees, not what the model
// stores.
QStringList rows(const QAbstractItemModel &model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, 0).data().toString();
    return texts;
}

struct ShownLabel
{
    // Together with the AutoText default, an empty text means that the label was never found; both
    // then fail the comparisons instead of passing unnoticed.
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

} // namespace

// Names another user or a medium can choose, through every view that shows a name: each must show as one
// line of plain text that reads as the name is.
class TestHostileNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void everyViewShowsTheNameInert_data();
    void everyViewShowsTheNameInert();
    void windowLabelsArePlainText();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_startDirectory;
    std::unique_ptr<zorvel::ProgramWindows> m_windows;
};

void TestHostileNames::init()
{
    // Kept because the tests make the temporary directory the current one, and that setting
    // belongs to the whole process.
    m_startDirectory = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestHostileNames::cleanup()
{
    QToolTip::hideText();
    // The windows go first, while the directory they list still exists, and the process leaves the
    // directory before it is removed.
    m_windows.reset();
    QDir::setCurrent(m_startDirectory);
    m_dir.reset();
}

void TestHostileNames::everyViewShowsTheNameInert_data()
{
    // Bytes, as the file system stores a name; "shown" is the text the views have to make of it.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    // What the temporary name the run gives it, with the name's extension, shows as.
    QTest::addColumn<QString>("temporary");

    // A file name cannot hold a slash, so each is spelled as an entity. A view that took the name
    // for rich text would turn them back into slashes and show a link and an image.
    QTest::newRow("link and image")
        << "<a href=https:&#47;&#47;evil.example&#47;payload>CLICK HERE TO RECOVER"
           "<img src=&#47;usr&#47;share&#47;icons&#47;x.png>.txt"_ba
        << u"<a href=https:&#47;&#47;evil.example&#47;payload>CLICK HERE TO RECOVER"
           "<img src=&#47;usr&#47;share&#47;icons&#47;x.png>.txt"_s
        << u"ZORVEL_TMPFILE_0000.txt"_s;
    QTest::newRow("styling") << "<b><font color=red size=6>big<br>.txt"_ba
                             << u"<b><font color=red size=6>big<br>.txt"_s << u"ZORVEL_TMPFILE_0000.txt"_s;
    // Taken for rich text, this would read as a tag pair instead of the entities the name holds.
    QTest::newRow("entity") << "&lt;b&gt;bold&lt;&#47;b&gt;.txt"_ba << u"&lt;b&gt;bold&lt;&#47;b&gt;.txt"_s
                            << u"ZORVEL_TMPFILE_0000.txt"_s;
    QTest::newRow("newline") << "line1\nvictim_2.txt"_ba << u"line1\\u000Avictim_2.txt"_s
                             << u"ZORVEL_TMPFILE_0000.txt"_s;
    // Unescaped, the override would turn what follows it around and the name would read
    // "photoexe.jpg". The extension is what follows the last dot, so the temporary name ends in
    // ".exe".
    QTest::newRow("right-to-left override")
        << u"photo\u202Egpj.exe"_s.toUtf8() << u"photo\\u202Egpj.exe"_s << u"ZORVEL_TMPFILE_0000.exe"_s;
    // Here the override follows the last dot and so passes into the temporary name, which has to
    // show it escaped as well.
    QTest::newRow("override in the extension")
        << u"report.\u202Efdp"_s.toUtf8() << u"report.\\u202Efdp"_s << u"ZORVEL_TMPFILE_0000.\\u202Efdp"_s;
    // C2 85 is the UTF-8 form of the single character U+0085, so two bytes become one escape.
    QTest::newRow("control characters")
        << "\x1B[2J\t\x7F\xC2\x85.txt"_ba << u"\\u001B[2J\\u0009\\u007F\\u0085.txt"_s
        << u"ZORVEL_TMPFILE_0000.txt"_s;
    // Laid out on its own, a line starting with it would run right to left, its parts in reverse order.
    QTest::newRow("right-to-left letters") << u"\u05D0\u05D1\u05D2 2.txt"_s.toUtf8()
                                           << u"\u05D0\u05D1\u05D2 2.txt"_s << u"ZORVEL_TMPFILE_0000.txt"_s;
    QTest::newRow("paragraph separator")
        << u"a\u2029b.txt"_s.toUtf8() << u"a\\u2029b.txt"_s << u"ZORVEL_TMPFILE_0000.txt"_s;
}

void TestHostileNames::everyViewShowsTheNameInert()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QFETCH(QString, temporary);

    const QByteArray path = QFile::encodeName(m_dir->path()) + '/';
    QFile file(QFile::decodeName(path + name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The same name behind a "d", for the directory list: a file and a directory cannot share one
    // name.
    QVERIFY(QDir().mkdir(QFile::decodeName(path + 'd' + name)));
    // The run's first temporary name taken, so that the file shows in the failure list.
    QVERIFY(QDir().mkdir(QFile::decodeName(path + "ZORVEL_TMPFILE_0000" + name.mid(name.lastIndexOf('.')))));

    // Comes before the windows are made, since they start by listing the current directory.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_windows = std::make_unique<zorvel::ProgramWindows>();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    fixture::settle();

    // Exactly one row: the name is not split in two, and the two directories made above are not
    // listed as files.
    QCOMPARE(rows(*Form1->FileListBox1->model()), QStringList{shown});
    QVERIFY(rows(*Form1->DirectoryListBox1->model()).contains(u'd' + shown));

    // Over a tip that is up already, whose label has the format Qt guessed, and as the first tip.
    QToolTip::showText(Form1->mapToGlobal(QPoint(10, 10)), u"up"_s, Form1);
    QTRY_VERIFY(QToolTip::isVisible());
    for (int round = 0; round < 2; ++round) {
        zorvel::showPlainToolTip(Form1->mapToGlobal(QPoint(20, 20)), shown, Form1->FileListBox1);
        QLabel *tip = toolTipLabel();
        QVERIFY(tip);
        QCOMPARE(withoutMarks(tip->text()), shown);
        // Asked of the text with its marks still in. The row of right-to-left letters passes only
        // because a left-to-right mark stands in front of the first letter.
        QVERIFY(!tip->text().isRightToLeft());
        QCOMPARE(tip->textFormat(), Qt::PlainText);
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // The error box, as an error raised in a handler brings it up.
    ShownLabel message, detail;
    QTimer closer;
    // The error box is modal and blocks guarded() in its own event loop, so a timer has to read
    // and close it from inside that loop. Ticks before the box is up do nothing.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (const QLabel *label : box->findChildren<QLabel *>()) {
            if (label->objectName() == u"qt_msgbox_label"_s)
                message = {label->text(), label->textFormat()};
            else if (label->objectName() == u"qt_msgbox_informativelabel"_s)
                detail = {label->text(), label->textFormat()};
        }
        // Accepted only after both labels are read; this ends the box's loop and lets guarded()
        // return.
        box->accept();
    });
    closer.start(10);
    zorvel::guarded(Form1, [&] {
        zorvel::LostFileError error(name, EIO);
        error.setDetail(shown);
        throw error;
    });
    // Left running, it would accept the next message box to come up as well.
    closer.stop();
    QVERIFY2(message.text.contains(u"「"_s + shown + u"」"_s), qPrintable(message.text));
    QVERIFY(!message.text.isRightToLeft());
    QCOMPARE(message.format, Qt::PlainText);
    QCOMPARE(withoutMarks(detail.text), shown);
    QVERIFY(!detail.text.isRightToLeft());
    QCOMPARE(detail.format, Qt::PlainText);

    Form1->Button1->click();

    fixture::settle();
    QVERIFY(OKBottomDlg->isVisible());
    OKBottomDlg->OKBtn->click();
    QTRY_VERIFY(OKBottomDlg->Button1->isVisible());
    // The whole text is compared, so a name that broke the line would show as a second one. The
    // failure is due to the directory made above under the temporary name.
    QCOMPARE(OKBottomDlg->FailureList->toPlainText(),
             shown + u" → "_s + temporary + u"：同じ名前のファイルがあります"_s);
    // The direction is worked out for each line by itself, so every line has to be checked; one
    // that began with a right-to-left letter would be laid out from the right.
    for (QTextBlock line = OKBottomDlg->FailureList->document()->begin(); line.isValid(); line = line.next())
        QCOMPARE(line.textDirection(), Qt::LeftToRight);
    OKBottomDlg->Button1->click();

    // The fixed volume carries the name as its label, shown in brackets after the path; the
    // removable one carries it in its mount path. Both ways into the drive box are covered.
    zorvel::Volume fixed{"/", "ext4", "/dev/sda1", "/", name, "8:1", zorvel::VolumeKind::Fixed};
    zorvel::Volume removable{
        "/media/" + name, "vfat", "/dev/sdb1", "/", {}, "8:17", zorvel::VolumeKind::Removable};
    Form1->DriveComboBox1->setVolumes({fixed, removable});
    QCOMPARE(rows(*Form1->DriveComboBox1->model()),
             QStringList({u"/ ["_s + shown + u']', u"/media/"_s + shown}));
}

void TestHostileNames::windowLabelsArePlainText()
{
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_windows = std::make_unique<zorvel::ProgramWindows>();
    // A local, so it is destroyed at the end of the test, before cleanup() deletes the main window
    // it was given.
    const TOKBottomDlg dialog(Form1);
    for (const QWidget *window :
         {static_cast<const QWidget *>(Form1), static_cast<const QWidget *>(&dialog)}) {
        // Plain text has to be set outright. Qt's default guesses the format from the text, so a
        // label harmless now could turn rich once a name is put in it.
        for (const QLabel *label : window->findChildren<QLabel *>())
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    }
}

QTEST_MAIN(TestHostileNames)
#include "tst_hostilenames.moc"
