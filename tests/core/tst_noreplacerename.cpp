// SPDX-License-Identifier: GPL-3.0-or-later
#include "error.h"
#include "fixture.h"
#include "noreplacerename.h"

#include <QFileInfo>
#include <QTest>

using namespace zorvel;
using fixture::contents;
using fixture::entries;

// errno by name, for the faults of one row.
using ErrnoByName = QHash<QByteArray, int>;

Q_DECLARE_METATYPE(ErrnoByName)

namespace {

std::function<int(const QByteArray &)> answer(const ErrnoByName &errors)
{
    if (errors.isEmpty())
        return {};
    return [errors](const QByteArray &name) { return errors.value(name); };
}

// What another program does to a name: makes it with contents of its own, or writes them into it.
bool meddle(const QByteArray &dir, const QByteArray &name, const QByteArray &what)
{
    if (what == "make")
        return fixture::write(dir, name, "theirs");
    const int fd = ::open((dir + '/' + name).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    const bool written = fd >= 0 && ::write(fd, "theirs", 6) == 6;
    return fd >= 0 && ::close(fd) == 0 && written;
}

} // namespace

class TestNoReplaceRename : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void neverReplaces_data();
    void neverReplaces();
    void removalAfterLink_data();
    void removalAfterLink();
    void reservation_data();
    void reservation();
};

void TestNoReplaceRename::neverReplaces_data()
{
    QTest::addColumn<bool>("flagRefused");
    QTest::addColumn<int>("linkError");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("symlink");
    // Any link failure but EEXIST leaves the last resort: EROFS is what a FUSE filesystem without link()
    // answers, ENOSYS an old one.
    for (const auto &[mode, flagRefused, linkError] : {std::tuple{"renameat2", false, 0},
                                                       {"link and unlink", true, 0},
                                                       {"reserve and rename", true, EPERM},
                                                       {"reserve and rename after EROFS", true, EROFS},
                                                       {"reserve and rename after ENOSYS", true, ENOSYS}}) {
        QTest::addRow("%s, free", mode) << flagRefused << linkError << false << false;
        QTest::addRow("%s, taken", mode) << flagRefused << linkError << true << false;
        QTest::addRow("%s, symbolic link", mode) << flagRefused << linkError << false << true;
    }
}

void TestNoReplaceRename::neverReplaces()
{
    QFETCH(bool, flagRefused);
    QFETCH(int, linkError);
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
    fs.linkError = linkError;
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
    QCOMPARE(fs.reservations, linkError ? 1 : 0);
    QCOMPARE(fs.plainRenames, linkError && !targetExists ? 1 : 0);
}

// The hard-link fallback when removing the old name fails, or seems to: the file ends under one name.
void TestNoReplaceRename::removalAfterLink_data()
{
    QTest::addColumn<ErrnoByName>("refused");     // unlink refused, the name kept
    QTest::addColumn<ErrnoByName>("failedAfter"); // unlink done, then reported failed
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArrayList>("after");
    QTest::addColumn<QString>("error"); // the TwoNamesError's message
    QTest::addColumn<bool>("cached");   // stats answered as first seen

    QTest::newRow("removal refused: undone") << ErrnoByName{{"old", EBUSY}} << ErrnoByName{} << EBUSY
                                             << QByteArrayList{"old"} << QString() << false;
    // A retransmitted NFS request answers ENOENT to a removal that was done: undoing would lose the file,
    // also where a cache still shows the old name.
    for (const bool cached : {false, true}) {
        QTest::addRow("removal done, reported failed%s", cached ? ", old name cached" : "")
            << ErrnoByName{} << ErrnoByName{{"old", ENOENT}} << 0 << QByteArrayList{"new"} << QString()
            << cached;
    }
    QTest::newRow("removal refused, undo done but reported failed")
        << ErrnoByName{{"old", EBUSY}} << ErrnoByName{{"new", ENOENT}} << EBUSY << QByteArrayList{"old"}
        << QString() << false;
    // An append-only directory: the run must stop rather than double every file.
    QTest::newRow("removal and undo refused")
        << ErrnoByName{{"old", EPERM}, {"new", EPERM}} << ErrnoByName{} << 0 << QByteArrayList{"new", "old"}
        << QStringLiteral("名前の変更を元に戻せず、ファイルが「old」と「new」の二つの名前で残っています")
        << false;
}

void TestNoReplaceRename::removalAfterLink()
{
    QFETCH(ErrnoByName, refused);
    QFETCH(ErrnoByName, failedAfter);
    QFETCH(int, result);
    QFETCH(QByteArrayList, after);
    QFETCH(QString, error);
    QFETCH(bool, cached);
    const fixture::ScratchDir tmp;
    const QByteArray dir = tmp.path();
    QVERIFY(fixture::write(dir, "old", "O"));
    fixture::TestFileSystem fs;
    fs.refuseNoReplaceFlag = true;
    fs.cachedStats = cached;
    fs.refuseUnlink = answer(refused);
    fs.failAfterUnlink = answer(failedAfter);
    int dirFd = -1;
    QCOMPARE(fs.openDirectory(dir, dirFd), 0);
    // The old name looked at before, as a listing does: a cache holds it from then on.
    struct stat seen;
    QCOMPARE(fs.statAt(dirFd, "old", AT_SYMLINK_NOFOLLOW, seen), 0);
    QString message;
    try {
        QCOMPARE(renameNoReplace(fs, dirFd, "old", "new"), result);
    } catch (const TwoNamesError &e) {
        message = e.message();
    }
    fs.close(dirFd);
    QCOMPARE(message, error);
    QCOMPARE(entries(dir), after);
    for (const QByteArray &name : after)
        QCOMPARE(contents(dir, name), QByteArray("O"));
}

// Without RENAME_NOREPLACE and hard links the new name is reserved by an empty file first; another program
// at work on the same name keeps what it made, and a reservation left by a failure is removed if still ours.
void TestNoReplaceRename::reservation_data()
{
    QTest::addColumn<QByteArray>(
        "when"); // the call before (or, "reserved", after) which the other program acts
    QTest::addColumn<QByteArray>("what"); // "make" the name or "write" into it
    QTest::addColumn<int>("renameError");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArrayList>("after");
    QTest::addColumn<int>("errorAfterRename"); // the rename done, then answered with this

    QTest::newRow("another program makes the name first")
        << QByteArray("reserve") << QByteArray("make") << 0 << EEXIST << QByteArrayList{"new", "old"} << 0;
    QTest::newRow("another program writes into the reservation")
        << QByteArray("reserved") << QByteArray("write") << 0 << EEXIST << QByteArrayList{"new", "old"} << 0;
    QTest::newRow("the rename fails")
        << QByteArray() << QByteArray() << EBUSY << EBUSY << QByteArrayList{"old"} << 0;
    QTest::newRow("the rename fails after another program wrote into the reservation")
        << QByteArray("rename") << QByteArray("write") << EBUSY << EBUSY << QByteArrayList{"new", "old"} << 0;
    // A cache still shows the empty reservation where the file now is: the file must stay.
    QTest::newRow("the rename is done and answered with EIO")
        << QByteArray() << QByteArray() << 0 << 0 << QByteArrayList{"new"} << EIO;
}

void TestNoReplaceRename::reservation()
{
    QFETCH(QByteArray, when);
    QFETCH(QByteArray, what);
    QFETCH(int, renameError);
    QFETCH(int, result);
    QFETCH(QByteArrayList, after);
    QFETCH(int, errorAfterRename);
    const fixture::ScratchDir tmp;
    const QByteArray dir = tmp.path();
    QVERIFY(fixture::write(dir, "old", "O"));
    fixture::TestFileSystem fs;
    fs.refuseNoReplaceFlag = true;
    fs.linkError = EPERM;
    fs.cachedStats = errorAfterRename != 0;
    if (errorAfterRename)
        fs.failAfterRename = [=](const QByteArray &) { return errorAfterRename; };
    fs.meanwhile = [&](QByteArrayView call, const QByteArray &name) {
        if (call == when)
            QVERIFY(meddle(dir, name, what));
    };
    // Refused in the rename only: the link comes first and answers EPERM all the same.
    fs.refuseRename = [&](const QByteArray &) { return fs.plainRenames ? renameError : 0; };
    int dirFd = -1;
    QCOMPARE(fs.openDirectory(dir, dirFd), 0);
    QCOMPARE(renameNoReplace(fs, dirFd, "old", "new"), result);
    fs.close(dirFd);
    QCOMPARE(entries(dir), after);
    if (errorAfterRename) {
        QCOMPARE(contents(dir, "new"), QByteArray("O"));
        return;
    }
    QCOMPARE(contents(dir, "old"), QByteArray("O"));
    if (after.contains("new"))
        QCOMPARE(contents(dir, "new"), QByteArray("theirs"));
}

QTEST_GUILESS_MAIN(TestNoReplaceRename)
#include "tst_noreplacerename.moc"
