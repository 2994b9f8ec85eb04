// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixture.h"
#include "guest.h"
#include "realmedia.h"
#include "runledger.h"
#include "sequencename.h"
#include "writelog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

using guest::Kind;
using guest::Volume;

Q_DECLARE_METATYPE(guest::Kind)

namespace {

constexpr int fileCount = 20;

// Several clusters of each file's own name: a name that lost its data, or kept only part of it, shows.
QByteArray dataOf(const QByteArray &name)
{
    return ("data of " + name + '\n').repeated(6000 / (name.size() + 9));
}

QByteArrayList fileNames()
{
    QByteArrayList names;
    for (int i = 0; i < fileCount; ++i)
        names.append(i % 2 ? "写真 " + QByteArray::number(i) + ".jpg"
                           : "IMG_" + QByteArray::number(i) + ".JPG");
    return names;
}

// What is wrong with the directory as a crash would leave it: every file of the run must be there exactly
// once, under its old, its temporary or its final name, with all its data, and nothing else may be.
QStringList faultsIn(const QByteArray &dir, const QByteArrayList &shown, const QByteArray &baseName)
{
    const QByteArrayList present = fixture::entries(dir);
    QSet<QByteArray> unclaimed(present.begin(), present.end());
    QStringList faults;
    for (qsizetype position = 0; position < shown.size(); ++position) {
        const QByteArray &old = shown[position];
        QByteArrayList found;
        for (const QByteArray &name :
             {old, zorvel::temporaryName(position, old), zorvel::finalName(baseName, 1, position, old)}) {
            if (unclaimed.remove(name))
                found.append(name);
        }
        if (found.isEmpty())
            faults.append(QStringLiteral("%1 is gone").arg(QString::fromUtf8(old)));
        if (found.size() > 1)
            faults.append(QStringLiteral("%1 is there twice").arg(QString::fromUtf8(old)));
        for (const QByteArray &name : found) {
            const QByteArray data = fixture::contents(dir, name);
            if (data != dataOf(old))
                faults.append(QStringLiteral("%1 has %2 bytes, not its own")
                                  .arg(QString::fromUtf8(name))
                                  .arg(data.isNull() ? -1 : data.size()));
        }
    }
    for (const QByteArray &name : unclaimed)
        faults.append(QStringLiteral("%1 is not ours").arg(QString::fromUtf8(name)));
    return faults;
}

// The device as a crash right after the replayed writes would leave it, repaired by the filesystem's own
// check as a desktop would on the next mount, then mounted and looked at.
QString checkPoint(Kind kind, const QByteArray &replay, const QByteArray &scratch,
                   const QByteArrayList &shown, const QByteArray &baseName)
{
    const QByteArray image = scratch + "/point";
    const QByteArray mountPoint = scratch + "/point-mnt";
    if (!QFile::remove(QString::fromUtf8(image)) && QFile::exists(QString::fromUtf8(image)))
        return QStringLiteral("the last point's image stays");
    if (!QFile::copy(QString::fromUtf8(replay), QString::fromUtf8(image)))
        return QStringLiteral("the image could not be copied");
    const guest::Shell shell =
        guest::sh("mkdir -p " + mountPoint + "\n" + guest::repairCommand(kind, image) +
                  "\nmount -o loop,ro -t " + guest::mountType(kind) + ' ' + image + ' ' + mountPoint);
    if (shell.exitCode != 0)
        return QStringLiteral("no repair and mount: ") + QString::fromUtf8(shell.output);
    QStringList faults = faultsIn(mountPoint + "/DCIM", shown, baseName);
    guest::sh("umount " + mountPoint);
    if (faults.size() > 4)
        faults = faults.mid(0, 3) << QStringLiteral("%1 more").arg(faults.size() - 3);
    return faults.join(QStringLiteral("; "));
}

// Where the run's files stand by the directory, as the error of a stopped run tells it.
QString standingIn(const QByteArray &dir, const QByteArrayList &shown, const QByteArray &baseName)
{
    const QByteArrayList present = fixture::entries(dir);
    std::vector<zorvel::LedgerEntry> ledger;
    for (qsizetype position = 0; position < shown.size(); ++position) {
        const QByteArray &old = shown[position];
        const QByteArray temporary = zorvel::temporaryName(position, old);
        if (present.contains(old))
            ledger.push_back({old, {}, zorvel::NameState::Old});
        else if (present.contains(temporary))
            ledger.push_back({temporary, {}, zorvel::NameState::Temporary});
        else if (present.contains(zorvel::finalName(baseName, 1, position, old)))
            ledger.push_back({zorvel::finalName(baseName, 1, position, old), {}, zorvel::NameState::Final});
        else
            ledger.push_back({old, {}, zorvel::NameState::Lost});
    }
    return zorvel::standingAfterError(zorvel::standingOf(ledger));
}

} // namespace

class CrashPoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString missing = guest::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }

    // A whole run recorded write by write, then the medium as a power cut or a pulled card would leave it
    // at each point where the filesystem made its writes durable: whatever the point, after the
    // filesystem's own repair, no file is lost or doubled, and none has lost its data.
    void everyFlushPoint_data()
    {
        QTest::addColumn<Kind>("kind");
        for (Kind kind : {Kind::Vfat, Kind::Exfat, Kind::Ext4Casefold})
            QTest::newRow(guest::kindName(kind)) << kind;
    }
    void everyFlushPoint()
    {
        QFETCH(Kind, kind);
        Volume volume(kind, Volume::Layer::LogWrites);
        QVERIFY2(volume.error().isEmpty(), qPrintable(volume.error()));
        const QByteArray dir = volume.directory();
        for (const QByteArray &name : fileNames())
            QVERIFY2(fixture::write(dir, name, dataOf(name)), name.constData());
        // The files on the medium before the run starts: the points worth checking come after the mark.
        QVERIFY2(volume.remount(), qPrintable(volume.error()));
        QVERIFY2(volume.mark("run"), qPrintable(volume.error()));
        const QByteArray baseName("旅行_");
        const realmedia::RunOutcome outcome = realmedia::runRename(dir, baseName, 1);
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(outcome.shown.size(), fileCount);
        QVERIFY2(volume.endLog(), qPrintable(volume.error()));

        const writelog::Log log(volume.log());
        QVERIFY2(log.error().isEmpty(), qPrintable(log.error()));
        const QByteArray scratch = volume.baseline().chopped(QByteArray("/baseline").size());
        const QByteArray replay = scratch + "/replay";
        QVERIFY(guest::sh("cp --sparse=always " + volume.baseline() + ' ' + replay).exitCode == 0);
        const int fd = ::open(replay.constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QElapsedTimer timer;
        timer.start();
        bool running = false;
        int points = 0;
        QStringList faults;
        const std::vector<writelog::Entry> &entries = log.entries();
        for (size_t i = 0; i < entries.size(); ++i) {
            const writelog::Entry &entry = entries[i];
            QCOMPARE(log.apply(entry, fd), 0);
            running = running || entry.mark == "run";
            // The end of the log, too: the device as the unmount left it.
            if (!running || (!entry.isDurablePoint() && i + 1 != entries.size()))
                continue;
            ++points;
            if (const QString fault = checkPoint(kind, replay, scratch, outcome.shown, baseName);
                !fault.isEmpty())
                faults.append(
                    QStringLiteral("after write %1 of %2: %3").arg(i + 1).arg(entries.size()).arg(fault));
        }
        ::close(fd);
        QVERIFY(running);
        qInfo("%s: %d points checked of %zu writes, in %lld ms", guest::kindName(kind), points,
              entries.size(), timer.elapsed());
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QString::number(faults.size()) + QStringLiteral(" of ") +
                            QString::number(points) + QStringLiteral(" points:\n") + faults.join(u'\n')));
    }

    // A card that stops taking writes in the middle of a pass, worn out or pulled: the run must not end as
    // a success, and its error says where the files stand; once the card is good again and repaired by the
    // filesystem's own check, every file is there once, under one of its names, with all its data.
    void writesFailMidPass_data()
    {
        QTest::addColumn<Kind>("kind");
        for (Kind kind : {Kind::Vfat, Kind::Exfat, Kind::Ext4Casefold})
            QTest::newRow(guest::kindName(kind)) << kind;
    }
    void writesFailMidPass()
    {
        QFETCH(Kind, kind);
        Volume volume(kind, Volume::Layer::Flakey);
        QVERIFY2(volume.error().isEmpty(), qPrintable(volume.error()));
        const QByteArray dir = volume.directory();
        const QByteArrayList names = fileNames().mid(0, 8);
        for (const QByteArray &name : names)
            QVERIFY2(fixture::write(dir, name, dataOf(name)), name.constData());
        QVERIFY2(volume.remount(), qPrintable(volume.error()));
        const QByteArray baseName("旅行_");
        int renames = 0;
        bool failing = false;
        const realmedia::RunOutcome outcome =
            realmedia::runRename(dir, baseName, 1, {}, [&](const QByteArray &) {
                if (++renames == 4)
                    failing = volume.setWritesFailing(true);
            });
        QVERIFY2(failing, qPrintable(volume.error()));
        QCOMPARE(outcome.shown.size(), names.size());
        qInfo("%s: %s %s", guest::kindName(kind), qPrintable(outcome.error), qPrintable(outcome.detail));
        QVERIFY2(!outcome.error.isEmpty(), "a run whose writes failed ended as a success");
        QCOMPARE(outcome.detail, standingIn(dir, outcome.shown, baseName));

        QVERIFY2(volume.reinsert(), qPrintable(volume.error()));
        QVERIFY2(volume.repair(), qPrintable(volume.error()));
        QVERIFY2(volume.mount(), qPrintable(volume.error()));
        const QStringList faults = faultsIn(dir, outcome.shown, baseName);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        qInfo("%s, repaired: %s", guest::kindName(kind),
              qPrintable(standingIn(dir, outcome.shown, baseName)));
    }
};

QTEST_GUILESS_MAIN(CrashPoints)
#include "tst_crashpoints.moc"
