// SPDX-License-Identifier: GPL-3.0-or-later
#include "error.h"
#include "fixture.h"
#include "noreplacerename.h"

#include <QFileInfo>
#include <QTest>
#include <linux/magic.h>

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

QByteArrayList sorted(QByteArrayList names)
{
    std::sort(names.begin(), names.end());
    return names;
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
    void networkShares_data();
    void networkShares();
    void ownNameInOtherCase_data();
    void ownNameInOtherCase();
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
    const int result = renameNoReplace(fs, dirFd, NoReplaceMethod::Flag, "old", "new").error;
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
        QCOMPARE(renameNoReplace(fs, dirFd, NoReplaceMethod::Flag, "old", "new").error, result);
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
    QCOMPARE(renameNoReplace(fs, dirFd, NoReplaceMethod::Flag, "old", "new").error, result);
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

void TestNoReplaceRename::networkShares_data()
{
    QTest::addColumn<long>("type");
    QTest::addColumn<int>("linkError");
    QTest::addColumn<bool>("flagHonoured");
    QTest::newRow("tmpfs") << long(TMPFS_MAGIC) << 0 << true;
    QTest::newRow("ext4") << long(EXT4_SUPER_MAGIC) << 0 << true;
    QTest::newRow("fuse") << long(FUSE_SUPER_MAGIC) << 0 << true;
    QTest::newRow("nfs") << long(NFS_SUPER_MAGIC) << 0 << false;
    // f_type is signed on 64 bits: the kernel gives these as negative numbers.
    QTest::newRow("cifs") << long(int(0xFF534D42)) << 0 << false;
    QTest::newRow("smb2") << long(int(0xFE534D42)) << 0 << false;
    QTest::newRow("smb2 without hard links") << long(int(0xFE534D42)) << EOPNOTSUPP << false;
}

// A network client takes RENAME_NOREPLACE but checks only its own cache, so a file just made on the server
// would be replaced: there the server's own check is used, by a hard link or an exclusive create.
void TestNoReplaceRename::networkShares()
{
    QFETCH(long, type);
    QFETCH(int, linkError);
    QFETCH(bool, flagHonoured);
    const fixture::ScratchDir tmp;
    const QByteArray dir = tmp.path();
    QVERIFY(fixture::write(dir, "a", "A"));
    QVERIFY(fixture::write(dir, "b", "B"));
    QVERIFY(fixture::write(dir, "theirs", "T"));
    fixture::TestFileSystem fs;
    fs.fileSystemType = type;
    fs.linkError = linkError;
    int dirFd = -1;
    QCOMPARE(fs.openDirectory(dir, dirFd), 0);
    struct statfs st;
    QCOMPARE(fs.statFileSystem(dirFd, st), 0);
    const NoReplaceMethod method = noReplaceMethodOf(st);
    QCOMPARE(method, flagHonoured ? NoReplaceMethod::Flag : NoReplaceMethod::Link);
    if (!flagHonoured) {
        fs.noReplaceFlagReplaces = true;
        QCOMPARE(renameNoReplace(fs, dirFd, method, "a", "theirs").error, EEXIST);
        QCOMPARE(renameNoReplace(fs, dirFd, method, "b", "free").error, 0);
        QCOMPARE(entries(dir), (QByteArrayList{"a", "free", "theirs"}));
        QCOMPARE(contents(dir, "theirs"), QByteArray("T"));
        QCOMPARE(contents(dir, "free"), QByteArray("B"));
        QCOMPARE(fs.reservations, linkError ? 2 : 0);
    }
    fs.close(dirFd);
}

void TestNoReplaceRename::ownNameInOtherCase_data()
{
    QTest::addColumn<bool>("flagRefused");
    QTest::addColumn<int>("linkError");
    QTest::addColumn<bool>("foldCase");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<bool>("taken"); // another program makes the name while the file is on its detour
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArrayList>("after");
    QTest::addColumn<QByteArray>("holder"); // the name the file bears afterwards

    const QByteArray longExtension = '.' + QByteArray(240, 'x');
    for (const auto &[mode, flagRefused, linkError] :
         {std::tuple{"renameat2", false, 0}, {"link", true, 0}, {"reservation", true, EPERM}}) {
        QTest::addRow("%s: case changed", mode)
            << flagRefused << linkError << true << QByteArray("ABC.txt") << QByteArray("abc.txt") << false
            << 0 << QByteArrayList{"abc.txt", "other.txt"} << QByteArray("abc.txt");
        QTest::addRow("%s: case changed, long extension", mode)
            << flagRefused << linkError << true << QByteArray("ABC" + longExtension)
            << QByteArray("abc" + longExtension) << false << 0
            << QByteArrayList{"abc" + longExtension, "other.txt"} << QByteArray("abc" + longExtension);
        // Other letters than ASCII: the directory tells that the name taken is the file's own.
        QTest::addRow("%s: case changed, not ASCII", mode)
            << flagRefused << linkError << true << QByteArray("Äbc.txt") << QByteArray("äbc.txt") << false
            << 0 << QByteArrayList{"other.txt", "äbc.txt"} << QByteArray("äbc.txt");
        QTest::addRow("%s: another file's name in other case", mode)
            << flagRefused << linkError << true << QByteArray("ABC.txt") << QByteArray("OTHER.TXT") << false
            << EEXIST << QByteArrayList{"ABC.txt", "other.txt"} << QByteArray("ABC.txt");
        QTest::addRow("%s: name taken in the middle", mode)
            << flagRefused << linkError << true << QByteArray("ABC.txt") << QByteArray("abc.txt") << true
            << EEXIST << QByteArrayList{"Abc.txt", "ZORVEL_TMPFILE_CASE0.txt", "other.txt"}
            << QByteArray("ZORVEL_TMPFILE_CASE0.txt");
    }
    // Where names do not fold, the same file under the new name is a second hard link of it.
    for (const auto &[from, to] : {std::pair{"ABC.txt", "abc.txt"}, {"Äbc.txt", "äbc.txt"}}) {
        QTest::addRow("hard link %s", to)
            << false << 0 << false << QByteArray(from) << QByteArray(to) << false << EEXIST
            << sorted({from, "other.txt", to}) << QByteArray(from);
    }
}

// A new name that a filesystem folding letter case takes for the file's own: the case changes.
void TestNoReplaceRename::ownNameInOtherCase()
{
    QFETCH(bool, flagRefused);
    QFETCH(int, linkError);
    QFETCH(bool, foldCase);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(bool, taken);
    QFETCH(int, result);
    QFETCH(QByteArrayList, after);
    QFETCH(QByteArray, holder);
    const fixture::ScratchDir tmp;
    const QByteArray dir = tmp.path();
    QVERIFY(fixture::write(dir, from, "mine"));
    QVERIFY(fixture::write(dir, "other.txt", "other"));
    if (!foldCase)
        QVERIFY(::link((dir + '/' + from).constData(), (dir + '/' + to).constData()) == 0);
    fixture::TestFileSystem fs;
    fs.foldCase = foldCase;
    fs.refuseNoReplaceFlag = flagRefused;
    fs.linkError = linkError;
    bool made = false;
    fs.meanwhile = [&](QByteArrayView call, const QByteArray &name) {
        // The second time the name is asked for, when the file is on its detour.
        if (taken && !made && call != "reserved" && name == to &&
            entries(dir).contains("ZORVEL_TMPFILE_CASE0.txt"))
            made = fixture::write(dir, "Abc.txt", "theirs");
    };
    int dirFd = -1;
    QCOMPARE(fs.openDirectory(dir, dirFd), 0);
    const NoReplaceResult renamed = renameNoReplace(fs, dirFd, NoReplaceMethod::Flag, from, to);
    fs.close(dirFd);
    QCOMPARE(renamed.error, result);
    QCOMPARE(renamed.detour, taken ? QByteArray("ZORVEL_TMPFILE_CASE0.txt") : QByteArray());
    QCOMPARE(entries(dir), after);
    QCOMPARE(contents(dir, holder), QByteArray("mine"));
    QCOMPARE(contents(dir, "other.txt"), QByteArray("other"));
    if (taken)
        QCOMPARE(contents(dir, "Abc.txt"), QByteArray("theirs"));
}

QTEST_GUILESS_MAIN(TestNoReplaceRename)
#include "tst_noreplacerename.moc"
