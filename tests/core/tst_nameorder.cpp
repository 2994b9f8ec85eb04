// SPDX-License-Identifier: GPL-3.0-or-later
#include "collatororder.h"
#include "namecollation.h"
#include "namedecoding.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

using namespace zorvel;

// Checks that sortNames orders raw file names as a reader expects: letter case ignored at first,
// digits compared by value, bytes decoded before they are compared. Small hand-written lists fix
// the rules one by one, and a further case repeats the digit rule under the C locale. A list of
// 20000 names is then held against collatorOrder, the reference for the same order.
class TestNameOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sortsAsListsShowNames_data();
    void sortsAsListsShowNames();
    void numbersAscendWithoutLocale();
    void largeListsSortLikeOneCollator();
};

void TestNameOrder::sortsAsListsShowNames_data()
{
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<QByteArrayList>("sorted");
    QTest::newRow("case-insensitive") << QByteArrayList{"readme.txt", "README", "Alpha.txt"}
                                      << QByteArrayList{"Alpha.txt", "README", "readme.txt"};
    // With case set aside the three are equal, so bytes decide: E (0x45) comes before e (0x65),
    // and R (0x52) before r (0x72).
    QTest::newRow("equal but for case: by bytes")
        << QByteArrayList{"readme", "Readme", "README"} << QByteArrayList{"README", "Readme", "readme"};
    // The values are 1, 2, 2 and 10; f2 and f02x tie on the number, and the trailing x puts f02x
    // second.
    QTest::newRow("digits by value") << QByteArrayList{"f10", "f2", "F1", "f02x"}
                                     << QByteArrayList{"F1", "f2", "f02x", "f10"};
    // Plain byte order would put 10000 right after 1000, since '.' (0x2E) is below '0' (0x30).
    QTest::newRow("temporary names past 10000")
        << QByteArrayList{"ZORVEL_TMPFILE_10000.txt", "ZORVEL_TMPFILE_1001.txt", "ZORVEL_TMPFILE_9999.txt",
                          "ZORVEL_TMPFILE_1000.txt"}
        << QByteArrayList{"ZORVEL_TMPFILE_1000.txt", "ZORVEL_TMPFILE_1001.txt", "ZORVEL_TMPFILE_9999.txt",
                          "ZORVEL_TMPFILE_10000.txt"};
    // By bytes c.txt would come last, as Z (0x5A) is below c (0x63).
    QTest::newRow("kept name among temporary ones")
        << QByteArrayList{"ZORVEL_TMPFILE_0001.txt", "c.txt", "ZORVEL_TMPFILE_0000.txt"}
        << QByteArrayList{"c.txt", "ZORVEL_TMPFILE_0000.txt", "ZORVEL_TMPFILE_0001.txt"};
    // A control character collates as nothing; written out as the lists show it, it would come first.
    QTest::newRow("escaped characters as decoded")
        << QByteArrayList{"a\x01z", "ab"} << QByteArrayList{"ab", "a\x01z"};
    // テスト10 in Shift-JIS sorts by its characters, not by its bytes (0x83 < 0xE3).
    QTest::newRow("shift-jis decoded") << QByteArrayList{"\x83\x65\x83\x58\x83\x67"
                                                         "10",
                                                         "テスト9"}
                                       << QByteArrayList{"テスト9", "\x83\x65\x83\x58\x83\x67"
                                                                    "10"};
}

void TestNameOrder::sortsAsListsShowNames()
{
    QFETCH(QByteArrayList, names);
    QFETCH(QByteArrayList, sorted);
    // sortNames works in place on a vector, so the row's list is copied into one and back for the
    // comparison.
    std::vector<QByteArray> list(names.begin(), names.end());
    sortNames(list);
    QCOMPARE(QByteArrayList(list.begin(), list.end()), sorted);
}

// Qt's collator compares code points under the C locale, which puts f10 before f2.
void TestNameOrder::numbersAscendWithoutLocale()
{
    if (QLocale::system().language() != QLocale::C)
        QSKIP("needs the C locale (LANG and LC_ALL unset), as the test registration sets");
    // The collator is asked directly first: a failure here lies in the collator, one further down
    // in how sortNames uses it.
    QVERIFY(nameCollator().compare(QStringLiteral("f2"), QStringLiteral("f10")) < 0);
    std::vector<QByteArray> list{"f10", "f2"};
    sortNames(list);
    QCOMPARE(list.front(), QByteArray("f2"));
}

// A big list, sorted by ICU's sort keys in one block, comes out in the collator's own order.
void TestNameOrder::largeListsSortLikeOneCollator()
{
    // The fixed seed gives the same names and the same shuffle on each run, so a failure can be
    // repeated.
    QRandomGenerator random(2024);
    const char *stems[] = {"IMG_", "img_", "Scan ", "scan-", "DSC", "写真", "\x83\x65\x83\x58\x83\x67"};
    const char *exts[] = {".JPG", ".jpg", ".png", ".Png", ""};
    std::vector<QByteArray> names;
    // Each name carries its own number, so no two are equal and the expected order is unambiguous.
    // The bounds 7 and 5 are exclusive and must stay equal to the lengths of stems and exts.
    for (int i = 0; i < 20000; ++i)
        names.push_back(stems[random.bounded(7)] + QByteArray::number(i) + exts[random.bounded(5)]);
    std::shuffle(names.begin(), names.end(), random);

    // Taken before the next line sorts names in place.
    const std::vector<QByteArray> expected = collatorOrder(names);
    sortNames(names);
    QVERIFY(names == expected);
}

QTEST_GUILESS_MAIN(TestNameOrder)
#include "tst_nameorder.moc"
