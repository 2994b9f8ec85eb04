// SPDX-License-Identifier: GPL-3.0-or-later
// The order of the names a pass made, by their numbers, against the collator's order of the same names.
// Registered once per locale (LC_ALL), since the collator follows the system's.
#include "collatororder.h"
#include "namecollation.h"
#include "namedecoding.h"
#include "sequencename.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

using namespace zorvel;
using namespace Qt::StringLiterals;

namespace {

// Names as the passes make them: head + number + the extension of one of the old names, in turn.
std::vector<QByteArray> made(QByteArrayView head, qint64 first, int count, const QByteArrayList &oldNames)
{
    std::vector<QByteArray> names;
    for (int i = 0; i < count; ++i) {
        const QByteArray &old = oldNames[i % oldNames.size()];
        names.push_back(head == QByteArrayView(temporaryPrefix)
                            ? temporaryName(first + i, old)
                            : finalName(head.toByteArray(), first, i, old));
    }
    return names;
}

const QByteArray shiftJisName = "\x83\x65\x83\x58\x83\x67"; // テスト
const QByteArrayList mixedOld{"a.jpg",    "b.JPG", "c", "d.", "e.123", "f.写真", "g." + shiftJisName,
                              "h.tar.gz", "i.Png"};
const QByteArrayList utf8Old{"a.jpg", "b.JPG", "c", "d.", "e.123", "f.写真", "h.tar.gz"};

} // namespace

class TestSequenceOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void ordersAsTheCollator_data();
    void ordersAsTheCollator();
    void randomMixesOrderAsTheCollator();
};

void TestSequenceOrder::initTestCase()
{
    // A registration whose locale Qt did not take would test the C locale again under another name.
    const QString wanted = qEnvironmentVariable("LC_ALL").section(u'.', 0, 0);
    if (!wanted.isEmpty() && wanted != u"C")
        QCOMPARE(QLocale::system().name(), wanted);
    qInfo("collating for %s", qPrintable(nameCollator().locale().name()));
}

void TestSequenceOrder::ordersAsTheCollator_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<std::vector<QByteArray>>("numbered");
    QTest::addColumn<std::vector<QByteArray>>("others");
    QTest::addColumn<qsizetype>("collated");

    const auto row = [](const char *label, const QByteArray &head, std::vector<QByteArray> numbered,
                        std::vector<QByteArray> others = {}, qsizetype collated = -1) {
        QTest::newRow(label) << head << numbered << others
                             << (collated >= 0 ? collated : qsizetype(others.size()));
    };
    const QByteArray tmp = temporaryPrefix;
    row("temporary names across 9999", tmp, made(tmp, 9980, 40, mixedOld));
    row("temporary names across 99999", tmp, made(tmp, 99980, 40, mixedOld));
    row("from 0", "IMG_", made("IMG_", 0, 30, mixedOld));
    row("large start number", "x", made("x", 2147483600, 47, mixedOld));
    row("empty base", "", made("", 9990, 20, mixedOld));
    row("all-digit base", "2024", made("2024", 9990, 20, mixedOld));
    row("base 0", "0", made("0", 99990, 20, mixedOld));
    row("base with leading zeros", "007", made("007", 9995, 10, mixedOld));
    row("base ending in digits", "scan12_3", made("scan12_3", 0, 20, mixedOld));
    row("Japanese base", "写真", made("写真", 9990, 20, utf8Old));
    row("Japanese base ending in a full-width digit", "写真１", made("写真１", 9990, 20, utf8Old));
    row("Latin base in upper case", "ÄRENDE_", made("ÄRENDE_", 0, 12, utf8Old));
    row("Thai base", "ภาพ", made("ภาพ", 9995, 10, utf8Old));

    // Names of other forms are collated, each on its own, and merged in.
    std::vector<QByteArray> strays{"zorvel_tmpfile_0005.jpg",  // the head in another case
                                   "ZORVEL_TMPFILE_5.jpg",     // too few digits, and a tie with 0005.jpg
                                   "ZORVEL_TMPFILE_00005.jpg", // a leading zero too many, another tie
                                   "ZORVEL_TMPFILE_",          // the head alone
                                   "ZORVEL_TMPFILE_0005x.jpg", // digits not followed by an extension
                                   "ZORVEL_TMPFILE_-001.jpg",  // no digits
                                   "ZORVEL_TMPFILE_1234567890123456789.jpg", // more digits than a number has
                                   "a.txt",
                                   "Zeta",
                                   "写真.jpg"};
    std::vector<QByteArray> numberedAndShiftJis = made(tmp, 0, 100, {"x.jpg", "y.png"});
    numberedAndShiftJis.push_back("ZORVEL_TMPFILE_0100." + shiftJisName);
    row("strays among temporary names", tmp, numberedAndShiftJis, strays);
    row("mostly strays: all collated", tmp, made(tmp, 0, 5, {"x.jpg"}), strays, qsizetype(strays.size()) + 5);
    // Names that share a number are told apart by what follows it, as the collator does it.
    row("one number, several extensions", tmp, made(tmp, 0, 30, {"x.jpg"}),
        {"ZORVEL_TMPFILE_0007.png", "ZORVEL_TMPFILE_0007.jpg ", "ZORVEL_TMPFILE_0007.JPG"}, 4);
    // A Shift-JIS extension makes the whole name Shift-JIS, so a UTF-8 head reads otherwise in it.
    row("Shift-JIS extension under a Japanese base", "写真", made("写真", 0, 40, {"x.jpg"}),
        {"写真0040." + shiftJisName, "写真0041." + shiftJisName});
    row("Shift-JIS extension under an ASCII base", "IMG_",
        made("IMG_", 0, 30, {"x.jpg", "y." + shiftJisName}));
}

void TestSequenceOrder::ordersAsTheCollator()
{
    QFETCH(QByteArray, head);
    QFETCH(std::vector<QByteArray>, numbered);
    QFETCH(std::vector<QByteArray>, others);
    QFETCH(qsizetype, collated);
    std::vector<QByteArray> names = numbered;
    names.insert(names.end(), others.begin(), others.end());
    std::shuffle(names.begin(), names.end(), QRandomGenerator(19));
    const std::vector<QByteArray> expected = collatorOrder(names);
    qsizetype through = 0;
    sortSequenceNames(names, head, &through);
    QCOMPARE(through, collated);
    QCOMPARE(QByteArrayList(names.begin(), names.end()), QByteArrayList(expected.begin(), expected.end()));
}

// Heads, digits and tails thrown together, strays and all: whatever path a name takes, the order is the
// collator's.
void TestSequenceOrder::randomMixesOrderAsTheCollator()
{
    QRandomGenerator random(1919);
    const QByteArrayList heads{temporaryPrefix, "", "0", "12", "img", "IMG", "写真", "Ärende"};
    const QByteArrayList digits{"0000",  "0001",   "0003",  "3",      "00003",      "9999",
                                "10000", "010000", "99999", "100000", "2147483647", "12a"};
    const QByteArrayList tails{"", ".", ".jpg", ".JPG", ".123", ".写真", "." + shiftJisName, "x", " (1).jpg"};
    const auto pick = [&](const QByteArrayList &from) { return from[random.bounded(int(from.size()))]; };
    for (int round = 0; round < 300; ++round) {
        const QByteArray head = pick(heads);
        std::vector<QByteArray> names;
        const int count = 2 + random.bounded(60);
        for (int i = 0; i < count; ++i) {
            const QByteArray name = (random.bounded(4) ? head : pick(heads)) + pick(digits) + pick(tails);
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        const std::vector<QByteArray> expected = collatorOrder(names);
        sortSequenceNames(names, head);
        QVERIFY2(names == expected,
                 qPrintable(u"head "_s + QString::fromUtf8(head) + u", round "_s + QString::number(round)));
    }
}

QTEST_GUILESS_MAIN(TestSequenceOrder)
#include "tst_sequenceorder.moc"
