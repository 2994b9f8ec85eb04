// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelistbox.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using zorvel::FileListBox;

namespace {

// Enough names to scroll through.
void fill(const QString &directory, const QString &prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        QFile file(directory + u'/' + prefix + QString::number(i).rightJustified(3, u'0'));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

} // namespace

class TestFileListBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void showsFirstRowAfterReading_data();
    void showsFirstRowAfterReading();
    void longNamesAreClipped();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_start;
};

void TestFileListBox::init()
{
    m_start = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFileListBox::cleanup()
{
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

    fill(m_dir->path(), u"a"_s, 60);
    QVERIFY(QDir(m_dir->path()).mkdir(u"sub"_s));
    fill(m_dir->filePath(u"sub"_s), u"b"_s, 60);
    QVERIFY(QDir::setCurrent(m_dir->path()));
    FileListBox view;
    view.resize(145, 129);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    zorvel::FileList &list = view.fileList();
    QCOMPARE(list.count(), 60);
    view.scrollToBottom();
    QTRY_VERIFY(view.verticalScrollBar()->value() > 0);

    if (otherDirectory)
        list.setDirectory("sub");
    else
        list.reread();

    QTRY_COMPARE(view.indexAt(QPoint(1, 1)).row(), 0);
    QCOMPARE(view.verticalScrollBar()->value(), 0);
}

void TestFileListBox::longNamesAreClipped()
{
    const QString longName = u"z"_s + QString(200, u'x') + u".jpg"_s;
    fill(m_dir->path(), u"m"_s, 20);
    QFile file(m_dir->filePath(longName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(QDir::setCurrent(m_dir->path()));
    FileListBox view;
    view.resize(145, 129);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex row = view.model()->index(20, 0);
    QCOMPARE(row.data().toString(), longName);

    // Clicked at the list's right edge, then moved on from the keyboard, as a user reaching for the
    // whole name would.
    view.scrollTo(row);
    const QPoint rightEdge(view.viewport()->width() - 2, view.visualRect(row).center().y());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rightEdge);
    QCOMPARE(view.fileList().selectionIndex(), row.row());
    QTest::keyClick(&view, Qt::Key_End);
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::qWait(0);
    QVERIFY(!view.horizontalScrollBar()->isVisible());
    QCOMPARE(view.horizontalScrollBar()->value(), 0);
    QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
}

QTEST_MAIN(TestFileListBox)
#include "tst_filelistbox.moc"
