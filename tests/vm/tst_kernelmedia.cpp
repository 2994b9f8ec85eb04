// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixture.h"
#include "guest.h"
#include "realmedia.h"
#include "sequencename.h"

#include <QTest>

using guest::Kind;
using guest::Volume;

Q_DECLARE_METATYPE(guest::Kind)

namespace {

// Each file holds its own first name, so that a name that lost its data, or took another's, shows.
void makeFiles(const QByteArray &dir, const QByteArrayList &names)
{
    for (const QByteArray &name : names)
        QVERIFY2(fixture::write(dir, name, "data of " + name), name.constData());
}

// The directory holds the final names of the run, each with the data of the file listed at its position,
// and nothing else.
void checkRenamed(const QByteArray &dir, const realmedia::RunOutcome &outcome, const QByteArray &baseName,
                  int startNumber)
{
    QByteArrayList expected;
    for (qsizetype position = 0; position < outcome.shown.size(); ++position) {
        const QByteArray &shown = outcome.shown[position];
        const QByteArray name = zorvel::finalName(baseName, startNumber, position, shown);
        expected.append(name);
        QCOMPARE(fixture::contents(dir, name), "data of " + shown);
    }
    std::sort(expected.begin(), expected.end());
    QCOMPARE(fixture::entries(dir), expected);
}

void addKinds(std::initializer_list<Kind> kinds)
{
    QTest::addColumn<Kind>("kind");
    for (Kind kind : kinds)
        QTest::newRow(guest::kindName(kind)) << kind;
}

} // namespace

class KernelMedia : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString missing = guest::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }

    // The whole cycle as a user has it on a card, a stick or a share just put in: Japanese names, a Japanese
    // base name, and what the medium holds afterwards, read again from it.
    void japaneseNames_data() { addKinds({Kind::Vfat, Kind::Exfat, Kind::Ext4Casefold}); }
    void japaneseNames()
    {
        QFETCH(Kind, kind);
        Volume volume(kind);
        QVERIFY2(volume.error().isEmpty(), qPrintable(volume.error()));
        const QByteArray dir = volume.directory();
        makeFiles(dir, {"写真　一.jpg", "ﾒﾓ.txt", "データ.tar.gz", "IMG_0001.JPG", "readme"});
        // Nothing of the files in the kernel's caches, as on a medium just mounted.
        QVERIFY2(volume.remount(), qPrintable(volume.error()));
        const QByteArray baseName("旅行_");
        const realmedia::RunOutcome outcome = realmedia::runRename(dir, baseName, 1);
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QVERIFY(outcome.report.failures.empty());
        QCOMPARE(outcome.shown.size(), 5);
        QVERIFY2(volume.remount(), qPrintable(volume.error()));
        checkRenamed(dir, outcome, baseName, 1);
    }
};

QTEST_GUILESS_MAIN(KernelMedia)
#include "tst_kernelmedia.moc"
