// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixture.h"
#include "guest.h"
#include "realmedia.h"
#include "sequencename.h"

#include <QTest>

using guest::Kind;
using guest::Volume;

Q_DECLARE_METATYPE(guest::Kind)

// Media that take names differing only in letter case for one name: a new name that differs from the
// file's own only so is the file's, and the run changes the letters.
class CaseFolding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString missing = guest::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }

    void ownNameInOtherCase_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QByteArrayList>("files"); // in the order the list shows them
        QTest::addColumn<QByteArray>("baseName");
        for (Kind kind : {Kind::Vfat, Kind::Exfat, Kind::Ext4Casefold, Kind::Smb3}) {
            // Every final name is the temporary one in small letters.
            QTest::addRow("%s, base name like the temporary prefix", guest::kindName(kind))
                << kind << QByteArrayList{"a.txt", "b.jpg", "写真.JPG"} << QByteArray("zorvel_tmpfile_");
            // Its temporary name is its own in capitals.
            QTest::addRow("%s, a file named like its temporary name", guest::kindName(kind))
                << kind << QByteArrayList{"a.txt", "zorvel_tmpfile_0001.txt"} << QByteArray("FaileName_");
        }
    }
    void ownNameInOtherCase()
    {
        QFETCH(Kind, kind);
        QFETCH(QByteArrayList, files);
        QFETCH(QByteArray, baseName);
        Volume volume(kind);
        QVERIFY2(volume.error().isEmpty(), qPrintable(volume.error()));
        const QByteArray dir = volume.directory();
        for (const QByteArray &name : files)
            QVERIFY2(fixture::write(dir, name, "data of " + name), name.constData());
        const realmedia::RunOutcome outcome = realmedia::runRename(dir, baseName, 0);
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        for (const zorvel::RenameFailure &failure : outcome.report.failures)
            qWarning("%s → %s: %d", failure.name.constData(), failure.newName.constData(), failure.error);
        QVERIFY(outcome.report.failures.empty());
        QCOMPARE(outcome.shown, files);

        // Read again from the medium, or from the server's own directory.
        QByteArray judged = volume.serverDirectory();
        if (judged.isEmpty()) {
            QVERIFY2(volume.remount(), qPrintable(volume.error()));
            judged = dir;
        }
        QByteArrayList expected;
        for (qsizetype position = 0; position < files.size(); ++position) {
            expected.append(zorvel::finalName(baseName, 0, position, files[position]));
            QCOMPARE(fixture::contents(judged, expected.last()), "data of " + files[position]);
        }
        std::sort(expected.begin(), expected.end());
        QCOMPARE(fixture::entries(judged), expected);
    }
};

QTEST_GUILESS_MAIN(CaseFolding)
#include "tst_casefolding.moc"
