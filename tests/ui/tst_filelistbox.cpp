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

QTEST_MAIN(TestFileListBox)
#include "tst_filelistbox.moc"
