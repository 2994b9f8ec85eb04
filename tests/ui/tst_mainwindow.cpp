// SPDX-License-Identifier: GPL-3.0-or-later
#include "Zorvel100.h"
#include "error.h"
#include "fixture.h"
#include "hints.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Checks the main window against fixed expectations: layout, tab order, hints, the listed files,
// dropped folders and error boxes. One TForm1, made in initTestCase() over a scratch directory,
// serves every test, so a test that moves the window or lists another directory has to put it
// back. Where an error is expected, an ErrorBoxes object stands by, closes the modal box from a
// timer and keeps a ShownBox of it for the checks that follow.
struct ShownBox
{
    QString text;
    QString detail;
    QWidget *owner = nullptr;
    // In screen coordinates and of the frame, so that it can be compared with the main window's
    // frame.
    QPoint centre;
    int detailLines = 0;   // as the box lays the detail out
    int detailWidth = 0;   // of the detail's label
    int detailAdvance = 0; // of the detail on one line
    // Stands in for the width of one full-width character when the box's width is judged.
    int lineHeight = 0;
};

int linesShown(const QLabel *label)
{
    // Whole lines only: a label 47 high with a line spacing of 15 counts as 3. Without a label the
    // count is 0.
    return label ? label->height() / label->fontMetrics().lineSpacing() : 0;
}

ShownBox shownBox(const QMessageBox *box)
{
    // Null when the box has no informative text; the measures then come from the box's own font,
    // and the width and line count are 0.
    const auto *label = box->findChild<QLabel *>(u"qt_msgbox_informativelabel"_s);
    const QFontMetrics metrics = label ? label->fontMetrics() : box->fontMetrics();
    // Filled by position, so the order here has to follow the order of the fields.
    return {box->text(),
            box->informativeText(),
            box->parentWidget(),
            box->frameGeometry().center(),
            linesShown(label),
            label ? label->width() : 0,
            metrics.horizontalAdvance(box->informativeText()),
            metrics.height()};
}

// Closes every error box that comes up while it lives, keeping what it showed and where.
class ErrorBoxes
{
public:
    ErrorBoxes()
    {
        // The box runs its own event loop and holds up the code that raised it. The timer ticks
        // inside that loop, so the box can be closed without help from the test.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Other message boxes stay open; only the program's error box is counted and closed.
            if (!box || box->objectName() != QLatin1String("ErrorBox"))
                return;
            // Copied before the box is accepted, as it may be gone by the time the test looks.
            m_shown.push_back(shownBox(box));
            box->accept();
        });
        m_timer.start(10);
    }
    const QList<ShownBox> &shown() const { return m_shown; }

private:
    QTimer m_timer;
    QList<ShownBox> m_shown;
};

enum class Going
{
    Removed,
    MovedAway,
};

} // namespace

// Lets the enum be a test data column. It has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Going)

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void window();
    void control_data();
    void control();
    void tabOrder();
    void hint_data();
    void hint();
    void hintStaysUp();
    void listsTheStartDirectory();
    void viewAndListShareTheSelection();
    void droppedFolder_data();
    void droppedFolder();
    void errorBoxOverTheWindow();
    void listedDirectoryGone_data();
    void listedDirectoryGone();

private:
    QTemporaryDir m_dir;
    QString m_previous;
    // Owned by hand: cleanupTestCase() deletes it while m_dir, which it lists, still exists.
    TForm1 *m_form = nullptr;
};

void TestMainWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Upper and lower case mixed, and one hidden name, so that both the sorting and the leaving
    // out can be seen in listsTheStartDirectory().
    for (const char *name : {"b.txt", "a.doc", "C.TXT", ".hidden"}) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
    m_previous = QDir::currentPath();
    // The form lists the current directory when it is made, so this has to come first.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_form = new TForm1;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    fixture::settle();
}

void TestMainWindow::cleanupTestCase()
{
    delete m_form;
    // Leaves the scratch directory before m_dir removes it.
    QDir::setCurrent(m_previous);
}

void TestMainWindow::window()
{
    QCOMPARE(m_form->objectName(), QStringLiteral("Form1"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Zorvel Tool Ver.1.00 For W95"));
    QCOMPARE(m_form->pos(), QPoint(60, 82));
    QCOMPARE(m_form->size(), QSize(325, 221));
    QCOMPARE(m_form->font().pixelSize(), 12);
    QVERIFY(m_form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(m_form->windowFlags() & Qt::WindowMaximizeButtonHint);
}

void TestMainWindow::control_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    // Relative to the parent named in the row, not to the window.
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    const QString window = QStringLiteral("Form1");
    QTest::newRow("GroupBox1") << "GroupBox1" << window << QRect(0, 0, 321, 153)
                               << QStringLiteral("名前を変更するファイル");
    QTest::newRow("DriveComboBox1") << "DriveComboBox1"
                                    << "GroupBox1" << QRect(8, 16, 145, 22) << QString();
    QTest::newRow("DirectoryListBox1") << "DirectoryListBox1"
                                       << "GroupBox1" << QRect(8, 40, 145, 105) << QString();
    QTest::newRow("FileListBox1") << "FileListBox1"
                                  << "GroupBox1" << QRect(160, 16, 145, 129) << QString();
    QTest::newRow("GroupBox2") << "GroupBox2" << window << QRect(0, 160, 201, 57)
                               << QStringLiteral("ファイル名の指定");
    QTest::newRow("Label1") << "Label1"
                            << "GroupBox2" << QRect(8, 16, 60, 12) << QStringLiteral("FileName1 :");
    QTest::newRow("Label2") << "Label2"
                            << "GroupBox2" << QRect(128, 16, 62, 12) << QStringLiteral("FileName２ :");
    QTest::newRow("Edit1") << "Edit1"
                           << "GroupBox2" << QRect(8, 32, 113, 20) << QStringLiteral("FaileName_");
    QTest::newRow("SpinEdit1") << "SpinEdit1"
                               << "GroupBox2" << QRect(128, 32, 65, 21) << QStringLiteral("0");
    QTest::newRow("Button1") << "Button1" << window << QRect(200, 184, 121, 33)
                             << QStringLiteral("全ファイル名変更開始");
}

void TestMainWindow::control()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    auto *widget = m_form->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    // The position has to match exactly for every control; only the size of a label may differ.
    QCOMPARE(widget->pos(), geometry.topLeft());
    // Labels grow to their text where the fallback font is wider than the classic one.
    if (qobject_cast<QLabel *>(widget))
        QVERIFY(widget->width() >= geometry.width());
    else
        QCOMPARE(widget->size(), geometry.size());
    // The drive box and the two lists match none of these casts, so the empty text in their rows
    // is not compared with anything.
    if (auto *box = qobject_cast<QGroupBox *>(widget))
        QCOMPARE(box->title(), text);
    else if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), text);
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        QCOMPARE(edit->text(), text);
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget))
        QCOMPARE(spin->text(), text);
    else if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), text);
}

void TestMainWindow::tabOrder()
{
    const QStringList expected = {QStringLiteral("DriveComboBox1"), QStringLiteral("DirectoryListBox1"),
                                  QStringLiteral("FileListBox1"),   QStringLiteral("Edit1"),
                                  QStringLiteral("SpinEdit1"),      QStringLiteral("Button1")};
    QWidget *widget = m_form->DriveComboBox1;
    QStringList order;
    for (int i = 0; i < expected.size(); ++i) {
        order << widget->objectName();
        // Steps over widgets the Tab key does not stop at, and over inner parts that pass their
        // focus on or have no name. The chain is a ring, so the search ends at the latest on the
        // widget it started from.
        do
            widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus || widget->focusProxy() ||
               widget->objectName().isEmpty());
    }
    QCOMPARE(order, expected);
}

void TestMainWindow::hint_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    // As shown, with line feeds; the stored form has carriage returns and a bar at the end, which
    // hint() checks separately.
    const QString path = QStringLiteral("変更するファイルの\n入ったパスを指定し\nてください。");
    const QString directory = QStringLiteral("変更するファイルの入った\nディレクトリを指定してくだ\nさい。");
    const QString files =
        QStringLiteral("変更されるファイルの一覧です。\n大切なファイルがないか調べて\nください。");
    const QString names = QStringLiteral("FileName1とFileName2の２つを\n合わせたものがファイルリストの\n"
                                         "１つ目の新しいファイル名になり\nます。２つ目はFileName2+1です。");
    QTest::newRow("GroupBox1") << "GroupBox1" << path;
    QTest::newRow("DriveComboBox1") << "DriveComboBox1" << directory;
    QTest::newRow("DirectoryListBox1") << "DirectoryListBox1" << directory;
    QTest::newRow("FileListBox1") << "FileListBox1" << files;
    QTest::newRow("GroupBox2") << "GroupBox2" << names;
    QTest::newRow("Label1") << "Label1" << names;
    QTest::newRow("Label2") << "Label2" << names;
    QTest::newRow("Edit1") << "Edit1" << names;
    QTest::newRow("SpinEdit1") << "SpinEdit1" << names;
    // Stored, but the window shows no hints outside the two group boxes.
    QTest::newRow("Button1") << "Button1" << QString();
}

void TestMainWindow::hint()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    auto *widget = m_form->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(zorvel::HintController::hintFor(widget), shown);
    // Each control has a stored hint, Button1 included, even though nothing is shown for it. The
    // closing bar means the long part is empty.
    const QString stored = widget->property("hint").toString();
    QVERIFY(stored.endsWith(u'|') && !stored.contains(u'\n'));
}

// The window's hints stay up for 5 s, past the 2.5 s a hint stays up elsewhere.
void TestMainWindow::hintStaysUp()
{
    QTest::mouseMove(m_form->Edit1);
    QTRY_VERIFY(QToolTip::isVisible());
    // Between the two pauses: a hint with the 2.5 s pause would be gone after 3 s, one with 5 s is
    // still up.
    QTest::qWait(3000);
    QVERIFY(QToolTip::isVisible());
    QTest::mouseMove(m_form, {1, 1});
}

void TestMainWindow::listsTheStartDirectory()
{
    const zorvel::FileList &list = m_form->FileListBox1->fileList();
    // The list holds the path with symbolic links resolved, and the temporary directory may lie
    // behind one.
    QCOMPARE(list.directory(), QFile::encodeName(QDir(m_dir.path()).canonicalPath()));
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.displayName(i);
    // Sorted without regard to case; by byte value "C.TXT" would come first. The hidden file and
    // the subdirectory are left out.
    QCOMPARE(names, (QStringList{QStringLiteral("a.doc"), QStringLiteral("b.txt"), QStringLiteral("C.TXT")}));
    QCOMPARE(m_form->FileListBox1->model()->rowCount(), 3);
    // Rows of 12 pixels, or the font's line height where the fallback font needs more.
    const int row = m_form->FileListBox1->sizeHintForRow(0);
    // With a font 10 high a row is 12, with one 15 high it is 15.
    QCOMPARE(row, qMax(12, m_form->FileListBox1->fontMetrics().height()));
}

void TestMainWindow::viewAndListShareTheSelection()
{
    zorvel::FileListBox *view = m_form->FileListBox1;
    zorvel::FileList &list = view->fileList();
    list.setSelectionIndex(2);
    // Retried, so the view may follow the list in a later turn of the event loop.
    QTRY_COMPARE(view->currentIndex().row(), 2);
    // Qt keeps the current row and the selected rows apart, so both are checked here and again
    // after clearing.
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), 1);

    const QRect first = view->visualRect(list.index(0));
    // visualRect() is in the viewport's coordinates, so the click has to go to the viewport and
    // not to the view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(list.selectionIndex(), 0);

    list.setSelectionIndex(-1);
    QTRY_VERIFY(!view->currentIndex().isValid());
    QVERIFY(view->selectionModel()->selectedIndexes().isEmpty());
}

void TestMainWindow::droppedFolder_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("data");   // "%1" stands for the scratch directory's path, percent-encoded
    QTest::addColumn<QByteArray>("chosen"); // below the scratch directory; empty: refused

    const QByteArray uris = "text/uri-list";
    QTest::newRow("folder") << uris << QByteArray("file://%1/photos\r\n") << QByteArray("photos");
    QTest::newRow("with a slash at the end")
        << uris << QByteArray("file://%1/photos/") << QByteArray("photos");
    // An empty host and "localhost" both mean this machine; any other host, as in a row below, is
    // refused.
    QTest::newRow("named for this machine")
        << uris << QByteArray("file://localhost%1/photos") << QByteArray("photos");
    // The line starting with "#" is a comment and does not count as a second entry. %20 decodes to
    // a space and %25 to a percent sign, giving "a b%c".
    QTest::newRow("comment, spaces and a percent sign")
        << uris << QByteArray("# from a file manager\r\nfile://%1/a%20b%25c\r\n") << QByteArray("a b%c");
    // 写真 in Shift-JIS.
    QTest::newRow("name that is not UTF-8")
        << uris << QByteArray("file://%1/%8E%CA%90%5E") << QByteArray("\x8e\xca\x90\x5e");
    QTest::newRow("file") << uris << QByteArray("file://%1/photos/a.jpg") << QByteArray();
    // Each folder would be accepted alone; the window can list only one, so the pair is refused.
    QTest::newRow("two folders") << uris << QByteArray("file://%1/photos\r\nfile://%1/a%20b%25c\r\n")
                                 << QByteArray();
    QTest::newRow("no such folder") << uris << QByteArray("file://%1/gone") << QByteArray();
    QTest::newRow("another machine") << uris << QByteArray("file://elsewhere%1/photos") << QByteArray();
    QTest::newRow("not a file URL") << uris << QByteArray("sftp://host%1/photos") << QByteArray();
    // The text names an existing folder, but only a URI list counts.
    QTest::newRow("text") << QByteArray("text/plain") << QByteArray("%1/photos") << QByteArray();
}

// A folder dragged from a file manager onto the window is listed, as if chosen in the directory list.
void TestMainWindow::droppedFolder()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, chosen);

    const fixture::ScratchDir scratch; // removes the name that is not UTF-8 too
    QVERIFY(scratch.isValid());
    const QByteArray &root = scratch.path();
    // Made with the system call, which takes the bytes as they are; the last name is not valid
    // UTF-8 and could be lost on the way through a QString.
    for (const QByteArray &name : {QByteArray("photos"), QByteArray("a b%c"), QByteArray("\x8e\xca\x90\x5e")})
        QVERIFY(::mkdir((root + '/' + name).constData(), 0755) == 0);
    // Serves two rows: it is the file the "file" row drops, and the single entry the "folder" row
    // has to list.
    const int fd = ::open((root + "/photos/a.jpg").constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);

    zorvel::FileList &list = m_form->FileListBox1->fileList();
    const QByteArray before = list.directory();
    QMimeData mime;
    // The path is put in encoded, its slashes kept. Every "%1" in a row is replaced, so no escape
    // in the table may begin with it: "%1F" would be torn apart.
    mime.setData(QString::fromLatin1(format), QByteArray(data).replace("%1", root.toPercentEncoding("/")));
    // Over the lower group box, away from the lists: the window takes a folder wherever it is
    // dropped.
    const QPoint over = m_form->GroupBox2->geometry().center();
    QDragEnterEvent enter(over, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton, {});
    // Sent straight to the window, so no real drag and no pointer is needed.
    QCoreApplication::sendEvent(m_form, &enter);
    QCOMPARE(enter.isAccepted(), !chosen.isEmpty());
    if (!chosen.isEmpty()) {
        // A file manager offers moving too; settling on a copy keeps it from treating its folder
        // as moved away.
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(over, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_form, &drop);
        QVERIFY(drop.isAccepted());
        fixture::settle();
        QCOMPARE(list.directory(), root + '/' + chosen);
        // The drop has to reach both lists, or the directory list would go on pointing to the old
        // place.
        QCOMPARE(m_form->DirectoryListBox1->directory(), list.directory());
    }
    // A refused drop leaves the three files of the start directory, "photos" holds one. The other
    // folders are empty and are checked by path alone.
    if (chosen.isEmpty() || chosen == "photos")
        QCOMPARE(list.count(), chosen.isEmpty() ? 3 : 1);

    // Held for a run, the list takes nothing, as the directory list does not.
    m_form->setListHeld(true);
    QDragEnterEvent held(over, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_form, &held);
    QVERIFY(!held.isAccepted());
    m_form->setListHeld(false);

    // Back before the scratch directory is removed at the end of the function, or the shared
    // window would be left listing a directory that is gone.
    m_form->DirectoryListBox1->setDirectory(before);
    fixture::settle();
    QCOMPARE(list.directory(), before);
}

// An error the directory list raises sits over the main window, centred on it.
void TestMainWindow::errorBoxOverTheWindow()
{
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("going")));
    // Lists the same directory anew, so that "going" has a line.
    m_form->DirectoryListBox1->setDirectory(m_form->DirectoryListBox1->directory());
    fixture::settle();
    QListWidgetItem *line =
        m_form->DirectoryListBox1->findItems(QStringLiteral("going"), Qt::MatchExactly).value(0);
    QVERIFY(line);
    // Removed after its line was found, so that a line remains whose directory can no longer be
    // opened.
    QVERIFY(QDir(m_dir.path()).rmdir(QStringLiteral("going")));
    // Away from the usual place, so that a box centred on the window's former position would be
    // noticed.
    m_form->move(200, 150);

    const ErrorBoxes boxes;
    m_form->DirectoryListBox1->setCurrentItem(line);
    QTest::keyClick(m_form->DirectoryListBox1, Qt::Key_Return);
    fixture::settle();
    // Comes before the checks: a failing one returns from the function and would leave the shared
    // window out of place.
    m_form->move(60, 82);
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().at(0).text, zorvel::ioErrorMessage(3) + u'.');
    QCOMPARE(boxes.shown().at(0).owner, m_form);
    // The window was at (200, 150) while the box was up, so its centre is worked out from there.
    // Rounding may cost a pixel each way: an offset of (1, -1) adds up to 2 and passes, (2, 1)
    // does not.
    const QPoint offCentre =
        boxes.shown().at(0).centre - QRect(QPoint(200, 150), m_form->frameSize()).center();
    QVERIFY2(offCentre.manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
}

void TestMainWindow::listedDirectoryGone_data()
{
    QTest::addColumn<Going>("going");
    QTest::newRow("removed") << Going::Removed;
    QTest::newRow("moved away") << Going::MovedAway;
}

// The listed directory removed or moved away from a shell: the window says so at once, lists the directory
// above, and takes the directory made again at the path when the user opens it in the directory list.
void TestMainWindow::listedDirectoryGone()
{
    QFETCH(Going, going);
    QDir dir(m_dir.path());
    QVERIFY(dir.mkdir(QStringLiteral("photos")));
    QFile photo(dir.filePath(QStringLiteral("photos/a.jpg")));
    QVERIFY(photo.open(QIODevice::WriteOnly));
    zorvel::FileList &list = m_form->FileListBox1->fileList();
    const QByteArray parent = list.directory();
    const QByteArray photos = parent + "/photos";
    m_form->DirectoryListBox1->setDirectory(photos);
    fixture::settle();
    QCOMPARE(list.count(), 1);

    // Ready before the directory goes, because the window raises the box by itself, without a key
    // or a click.
    const ErrorBoxes boxes;
    if (going == Going::Removed)
        QVERIFY(QDir(dir.filePath(QStringLiteral("photos"))).removeRecursively());
    else
        QVERIFY(dir.rename(QStringLiteral("photos"), QStringLiteral(".photos-old")));
    // Waits for the news of the change to arrive through the event loop. Exactly one box may come,
    // not one from each list.
    QTRY_COMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().at(0).text, zorvel::ioErrorMessage(3) + u'.');
    // Both paths are filled in by one call of arg(), so a percent sign in the first is not taken
    // for a place marker.
    QCOMPARE(boxes.shown().at(0).detail,
             QStringLiteral("「%1」は削除されたか移動されました。代わりに「%2」を表示しています。")
                 .arg(QFile::decodeName(photos), QFile::decodeName(parent)));
    // Two paths and two sentences: the box widens for them, up to about thirty characters a line, rather
    // than wrap them into a narrow column; then they take the lines that width needs, and one more at most
    // for a break between phrases.
    const ShownBox &box = boxes.shown().at(0);
    QVERIFY2(box.detailWidth >= std::min(box.detailAdvance, 30 * box.lineHeight),
             qPrintable(QString::number(box.detailWidth)));
    // Rounds up: 900 at a width of 450 makes (900 + 449) / 450 = 2 lines, and with the spare one 3
    // are allowed.
    QVERIFY2(box.detailLines <= (box.detailAdvance + box.detailWidth - 1) / box.detailWidth + 1,
             qPrintable(u"%1 lines, %2 wide, %3 on one line"_s.arg(box.detailLines)
                            .arg(box.detailWidth)
                            .arg(box.detailAdvance)));
    QCOMPARE(boxes.shown().at(0).owner, m_form);
    QCOMPARE(list.directory(), parent);
    QCOMPARE(list.count(), 3);
    // The line the user stands on has to be the directory above too, not just the path the file
    // list holds.
    QCOMPARE(m_form->DirectoryListBox1->currentItem()->data(zorvel::DirectoryListBox::pathRole).toByteArray(),
             parent);
    QVERIFY(m_form->DirectoryListBox1->findItems(QStringLiteral("photos"), Qt::MatchExactly).isEmpty());

    QVERIFY(dir.mkdir(QStringLiteral("photos")));
    // Another name than before, so that one entry called "b.jpg" proves a new reading and not the
    // old list kept.
    QFile again(dir.filePath(QStringLiteral("photos/b.jpg")));
    QVERIFY(again.open(QIODevice::WriteOnly));
    QListWidgetItem *line = nullptr;
    // The line appears without a refresh from here, so the search is repeated until it does;
    // value(0) gives null while nothing is found.
    QTRY_VERIFY(
        (line = m_form->DirectoryListBox1->findItems(QStringLiteral("photos"), Qt::MatchExactly).value(0)));
    m_form->DirectoryListBox1->setCurrentItem(line);
    QTest::keyClick(m_form->DirectoryListBox1, Qt::Key_Return);
    fixture::settle();
    QCOMPARE(list.directory(), photos);
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.displayName(0), QStringLiteral("b.jpg"));
    // Still the one box from the removal: opening the new directory raised no error.
    QCOMPARE(boxes.shown().size(), 1);

    // Leaves "photos" before it is removed; otherwise the window would report a listed directory
    // gone once more.
    m_form->DirectoryListBox1->setDirectory(parent);
    fixture::settle();
    QVERIFY(QDir(dir.filePath(QStringLiteral("photos"))).removeRecursively());
    // Only the row that moves the directory away leaves this one behind; in the other there is
    // nothing to remove, so the result is not checked.
    QDir(dir.filePath(QStringLiteral(".photos-old"))).removeRecursively();
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
