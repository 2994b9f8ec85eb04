// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelistbox.h"
#include "fixture.h"
#include "hints.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zorvel::FileListBox;

namespace {

// Enough names to scroll through.
void fill(const QString &directory, const QString &prefix, int count)
{
    // Numbers are padded to three digits, so that name order is number order up to 999: with
    // prefix "a", 7 gives "a007" and 59 gives "a059". Each file is left empty and closes at the
    // end of its turn.
    for (int i = 0; i < count; ++i) {
        QFile file(directory + u'/' + prefix + QString::number(i).rightJustified(3, u'0'));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

} // namespace

// Each test puts its files in a scratch directory, makes that the current directory and only then
// builds the FileListBox, which lists the directory it finds itself in. Sizes are fixed at 145 by
// 129 so that long lists must scroll and long names cannot fit.
class TestFileListBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void showsFirstRowAfterReading_data();
    void showsFirstRowAfterReading();
    void longNamesAreClipped();
    void clippedNameShowsWhole_data();
    void clippedNameShowsWhole();
    void hintFollowsThePointer();

private:
    QString dirPath() const { return QFile::decodeName(m_dir->path()); }
    QString filePath(const QString &name) const { return dirPath() + u'/' + name; }

    // Removed by bytes: QTemporaryDir removes by decoded names, which cannot reach a name that is not UTF-8.
    std::unique_ptr<fixture::ScratchDir> m_dir;
    QString m_start;
};

void TestFileListBox::init()
{
    // Runs before each data row too, so no row sees the files of another.
    m_start = QDir::currentPath();
    m_dir = std::make_unique<fixture::ScratchDir>();
    QVERIFY(m_dir->isValid());
}

void TestFileListBox::cleanup()
{
    // The process leaves the scratch directory before it is removed; otherwise the next init()
    // would ask for the path of a directory that is gone.
    QDir::setCurrent(m_start);
    m_dir.reset();
}

void TestFileListBox::showsFirstRowAfterReading_data()
{
    QTest::addColumn<bool>("otherDirectory");
    QTest::newRow("re-read") << false;
    QTest::newRow("change of directory") << true;
}

void TestFileListBox::showsFirstRowAfterReading()
{
    QFETCH(bool, otherDirectory);

    fill(dirPath(), u"a"_s, 60);
    QVERIFY(QDir(dirPath()).mkdir(u"sub"_s));
    fill(filePath(u"sub"_s), u"b"_s, 60);
    QVERIFY(QDir::setCurrent(dirPath()));
    FileListBox view;
    view.resize(145, 129);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    fixture::settle();
    zorvel::FileList &list = view.fileList();
    QCOMPARE(list.count(), 60);
    view.scrollToBottom();
    // A bar still at 0 here would let the checks at the end pass without any jump back to the top.
    QTRY_VERIFY(view.verticalScrollBar()->value() > 0);

    if (otherDirectory)
        fixture::setDirectory(list, "sub");
    else
        fixture::reread(list);

    // Retried because the new rows may come in later; while the list is empty, indexAt() gives an
    // invalid index, whose row is -1.
    QTRY_COMPARE(view.indexAt(QPoint(1, 1)).row(), 0);
    QCOMPARE(view.verticalScrollBar()->value(), 0);
}

void TestFileListBox::longNamesAreClipped()
{
    // 205 characters, within the usual limit of 255 bytes for a name. The leading z sorts it after
    // m000 to m019, hence row 20 below.
    const QString longName = u"z"_s + QString(200, u'x') + u".jpg"_s;
    fill(dirPath(), u"m"_s, 20);
    QFile file(filePath(longName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(QDir::setCurrent(dirPath()));
    FileListBox view;
    view.resize(145, 129);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    fixture::settle();
    const QModelIndex row = view.model()->index(20, 0);
    QCOMPARE(row.data().toString(), longName);

    // Clicked at the list's right edge, then moved on from the keyboard, as a user reaching for the
    // whole name would.
    view.scrollTo(row);
    // The row has to be scrolled into view first: visualRect() is relative to the viewport, and a
    // click outside it would miss.
    const QPoint rightEdge(view.viewport()->width() - 2, view.visualRect(row).center().y());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rightEdge);
    QCOMPARE(view.fileList().selectionIndex(), row.row());
    QTest::keyClick(&view, Qt::Key_End);
    QTest::keyClick(&view, Qt::Key_Right);
    // Lets pending events, such as a delayed layout, run before the scroll bar is looked at.
    QTest::qWait(0);
    QVERIFY(!view.horizontalScrollBar()->isVisible());
    QCOMPARE(view.horizontalScrollBar()->value(), 0);
    // A maximum of 0 leaves no sideways range at all, which a hidden bar at value 0 would not
    // prove.
    QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
}

void TestFileListBox::clippedNameShowsWhole_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown"); // empty: the list's own hint
    const QByteArray longName = "photo_" + QByteArray(60, 'x') + ".jpg";
    QTest::newRow("fits") << QByteArray("a.jpg") << QString();
    QTest::newRow("cut off") << longName << QString::fromLatin1(longName);
    // The tags hold no slash, since a file name cannot.
    QTest::newRow("markup, shown as it is")
        << "<b>" + longName + "<br>" << u"<b>"_s + QString::fromLatin1(longName) + u"<br>"_s;
    // 写真 in Shift-JIS, shown decoded as in the list.
    QTest::newRow("Shift-JIS") << QByteArray("\x8e\xca\x90\x5e_") + longName
                               << u"写真_"_s + QString::fromLatin1(longName);
    // Only 30 characters against the 70 of the long name, but wide enough to be cut off: the width
    // counts, not the length. In UTF-8 they take 90 bytes.
    QTest::newRow("wide characters") << QString(30, u'写').toUtf8() << QString(30, u'写');
}

void TestFileListBox::clippedNameShowsWhole()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);

    // Made from its bytes: not every name survives a trip through QString.
    const QByteArray file = m_dir->path() + '/' + name;
    // O_EXCL makes the call fail if the name is already there.
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    QVERIFY(QDir::setCurrent(dirPath()));
    QWidget window;
    window.setProperty("showHint", true);
    auto *view = new FileListBox(&window);
    view->setProperty("hint", u"L|"_s);
    view->setGeometry(0, 0, 145, 129);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fixture::settle();
    QCOMPARE(view->fileList().count(), 1);

    const QRect row = view->visualRect(view->model()->index(0, 0));
    // Both ends of the row are tried, as the hint belongs to the whole row and not just to the
    // text: "a.jpg" ends well before the right one.
    for (const int x : {2, view->viewport()->width() - 2}) {
        const QPoint at = view->viewport()->mapToGlobal(QPoint(x, row.center().y()));
        QCOMPARE(zorvel::HintController::hintFor(view->viewport(), at), shown.isEmpty() ? u"L"_s : shown);
    }
    // Below the last row there is no name.
    const QPoint below = view->viewport()->mapToGlobal(QPoint(10, row.bottom() + 20));
    QCOMPARE(zorvel::HintController::hintFor(view->viewport(), below), u"L"_s);
}

// The whole name comes up where the pointer rests, and the list's hint on a name that fits.
void TestFileListBox::hintFollowsThePointer()
{
    const QString longName = u"photo_"_s + QString(60, u'x') + u".jpg"_s;
    // "a.jpg" sorts first, so it is row 0 and the long name row 1.
    for (const QString &name : {u"a.jpg"_s, longName}) {
        QFile file(filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir::setCurrent(dirPath()));
    QWidget window;
    window.setProperty("showHint", true);
    auto *view = new FileListBox(&window);
    // The carriage return is expected as a line break in the tooltip, and the bar at the end not
    // at all.
    view->setProperty("hint", u"L1\rL2|"_s);
    view->setGeometry(0, 0, 145, 129);
    window.setGeometry(50, 50, 145, 129);
    zorvel::HintController::instance();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fixture::settle();

    const auto rowCentre = [&](int row) {
        return QPoint(20, view->visualRect(view->model()->index(row, 0)).center().y());
    };
    QTest::mouseMove(view->viewport(), rowCentre(1));
    // Retried, since the tooltip comes up only some time after the pointer has stopped.
    QTRY_COMPARE(QToolTip::text(), longName);
    QVERIFY(QToolTip::isVisible());
    QTest::mouseMove(view->viewport(), rowCentre(0));
    QTRY_COMPARE(QToolTip::text(), u"L1\nL2"_s);
    // Back to the first row tried, so that a change from the list's hint to a name is covered as
    // well as the reverse.
    QTest::mouseMove(view->viewport(), rowCentre(1));
    QTRY_COMPARE(QToolTip::text(), longName);
}

QTEST_MAIN(TestFileListBox)
#include "tst_filelistbox.moc"
