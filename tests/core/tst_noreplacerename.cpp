#include "fixture.h"
#include "noreplacerename.h"

#include <QFileInfo>
#include <QTest>

using namespace zorvel;
using fixture::contents;
using fixture::entries;

class TestNoReplaceRename : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void neverReplaces_data();
    void neverReplaces();
    void failedUnlinkLeavesFileAsItWas();
};

void TestNoReplaceRename::neverReplaces_data()
{
    QTest::addColumn<bool>("flagRefused");
    QTest::addColumn<bool>("noHardLinks");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("symlink");
    for (const auto &[mode, flagRefused, noHardLinks] : {std::tuple{"renameat2", false, false},
                                                         {"link and unlink", true, false},
                                                         {"check and rename", true, true}}) {
        QTest::addRow("%s, free", mode) << flagRefused << noHardLinks << false << false;
        QTest::addRow("%s, taken", mode) << flagRefused << noHardLinks << true << false;
        QTest::addRow("%s, symbolic link", mode) << flagRefused << noHardLinks << false << true;
    }
}

void TestNoReplaceRename::neverReplaces()
{
    QFETCH(bool, flagRefused);
    QFETCH(bool, noHardLinks);
    QFETCH(bool, targetExists);
    QFETCH(bool, symlink);
    const fixture::ScratchDir tmp;
    const QByteArray dir = tmp.path();
    QVERIFY(fixture::write(dir, "target", "T"));
    if (symlink)
        QVERIFY(::symlink("target", (dir + "/old").constData()) == 0);
    else
        QVERIFY(fixture::write(dir, "old", "O"));
    if (targetExists)
        QVERIFY(fixture::write(dir, "new", "N"));

    fixture::TestFileSystem fs;
    fs.refuseNoReplaceFlag = flagRefused;
    fs.noHardLinks = noHardLinks;
    int dirFd = -1;
    QCOMPARE(fs.openDirectory(dir, dirFd), 0);
    const int result = renameNoReplace(fs, dirFd, "old", "new");
    fs.close(dirFd);

    if (targetExists) {
        QCOMPARE(result, EEXIST);
        QCOMPARE(entries(dir), (QByteArrayList{"new", "old", "target"}));
        QCOMPARE(contents(dir, "old"), QByteArray("O"));
        QCOMPARE(contents(dir, "new"), QByteArray("N"));
    } else {
        QCOMPARE(result, 0);
        QCOMPARE(entries(dir), (QByteArrayList{"new", "target"}));
        QCOMPARE(QFileInfo(QFile::decodeName(dir + "/new")).isSymLink(), symlink);
        QCOMPARE(contents(dir, "new"), QByteArray(symlink ? "T" : "O"));
    }
    QCOMPARE(fs.links, flagRefused ? 1 : 0);
    QCOMPARE(fs.plainRenames, noHardLinks && !targetExists ? 1 : 0);
}

void TestNoReplaceRename::failedUnlinkLeavesFileAsItWas()
{
    const fixture::ScratchDir tmp;
    const QByteArray dir = tmp.path();
    QVERIFY(fixture::write(dir, "old", "O"));
    fixture::TestFileSystem fs;
    fs.refuseNoReplaceFlag = true;
    fs.refuseUnlink = [](const QByteArray &name) { return name == "old" ? EBUSY : 0; };
    int dirFd = -1;
    QCOMPARE(fs.openDirectory(dir, dirFd), 0);
    QCOMPARE(renameNoReplace(fs, dirFd, "old", "new"), EBUSY);
    fs.close(dirFd);
    QCOMPARE(entries(dir), QByteArrayList{"old"});
}

QTEST_GUILESS_MAIN(TestNoReplaceRename)
#include "tst_noreplacerename.moc"
