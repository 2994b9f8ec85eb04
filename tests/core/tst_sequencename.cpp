// SPDX-License-Identifier: GPL-3.0-or-later
#include "namedecoding.h"
#include "sequencename.h"

#include <QTest>

using namespace zorvel;
using namespace Qt::StringLiterals;

// Pins down how a numbered file name is built from an old path and how raw name bytes are turned
// into text for display. Each check is split into a data slot, which fills a table of inputs and
// expected results, and a slot of the same name that Qt Test runs once per row. The naming checks
// share one rule: a prefix or base name, then a padded number, then the extension taken from the
// old path, compared as bytes. The encoding checks stand apart and work on names already given as
// bytes.
class TestSequenceName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds the table by name: the slot with the `_data` suffix runs first and feeds the
    // slot without it. Rename the two together, or the test runs without its rows.
    void sequenceTextPadsToFourDigits_data();
    void sequenceTextPadsToFourDigits();
    void extensionFollowsLastDotOfName_data();
    void extensionFollowsLastDotOfName();
    void newNames_data();
    void newNames();
    void nameEncodings_data();
    void nameEncodings();
};

void TestSequenceName::sequenceTextPadsToFourDigits_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("0") << qint64(0) << QByteArray("0000");
    QTest::newRow("7") << qint64(7) << QByteArray("0007");
    QTest::newRow("42") << qint64(42) << QByteArray("0042");
    QTest::newRow("512") << qint64(512) << QByteArray("0512");
    QTest::newRow("1000") << qint64(1000) << QByteArray("1000");
    QTest::newRow("9999") << qint64(9999) << QByteArray("9999");
    // Four digits is a minimum width, not a limit: 9999 is the last number to fill it exactly, and
    // 10000 keeps its fifth digit.
    QTest::newRow("10000") << qint64(10000) << QByteArray("10000");
    QTest::newRow("20048") << qint64(9999 + 10049) << QByteArray("20048");
}

void TestSequenceName::sequenceTextPadsToFourDigits()
{
    QFETCH(qint64, n);
    QFETCH(QByteArray, text);
    // With no head and no extension, a name is its sequence text alone.
    QCOMPARE(finalName({}, n, 0, "README"), text);
    QCOMPARE(temporaryName(n, "README"), temporaryPrefix + text);
    // The length has to agree with the text built above, so 42 gives 4 because of its padding, and
    // 10000 gives 5.
    QCOMPARE(sequenceLength(n), text.size());
}

void TestSequenceName::extensionFollowsLastDotOfName_data()
{
    QTest::addColumn<QByteArray>("path");
    // The expected extension includes its dot, so it can be appended to a number as it is; an
    // empty one adds nothing.
    QTest::addColumn<QByteArray>("ext");
    QTest::newRow("upper case kept") << QByteArray("/dir/photo.JPG") << QByteArray(".JPG");
    QTest::newRow("no dot") << QByteArray("/dir/README") << QByteArray();
    // Just the part after the last slash is searched; otherwise this row would yield
    // ".dir/README".
    QTest::newRow("dot in directory only") << QByteArray("/my.dir/README") << QByteArray();
    QTest::newRow("several dots") << QByteArray("/dir/archive.tar.gz") << QByteArray(".gz");
    QTest::newRow("leading dot") << QByteArray("/dir/.profile") << QByteArray(".profile");
    QTest::newRow("trailing dot") << QByteArray("/dir/name.") << QByteArray(".");
    QTest::newRow("backslash is a name character") << QByteArray("/dir/a.b\\c") << QByteArray(".b\\c");
    QTest::newRow("colon is a name character") << QByteArray("/dir/a.b:c") << QByteArray(".b:c");
    QTest::newRow("utf-8") << QByteArray("/dir/写真.ｊｐｇ") << QByteArray(".ｊｐｇ");
    // テスト.テキ in Shift-JIS; ソ is 0x83 0x5C, whose trail byte is the Windows separator.
    QTest::newRow("shift-jis") << QByteArray("/dir/\x83\x65\x83\x58\x83\x67.\x83\x65\x83\x4C")
                               << QByteArray(".\x83\x65\x83\x4C");
    // Shift-JIS trail bytes start at 0x40, above both '.' (0x2E) and '/' (0x2F), so a search by
    // bytes can't mistake half a character for either.
    QTest::newRow("shift-jis trail 0x5C") << QByteArray("/dir/\x83\x5C.txt") << QByteArray(".txt");
    QTest::newRow("neither encoding") << QByteArray("/dir/\xFF\xFE.\xFF") << QByteArray(".\xFF");
    // The limit counts the dot: 1 + 254 bytes are kept out of the 301 that follow "a".
    QTest::newRow("cut at 255 bytes")
        << QByteArray("a." + QByteArray(300, 'x')) << QByteArray("." + QByteArray(254, 'x'));
}

void TestSequenceName::extensionFollowsLastDotOfName()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, ext);
    QCOMPARE(extensionOf(path), ext);
}

void TestSequenceName::newNames_data()
{
    QTest::addColumn<QByteArray>("baseName");
    QTest::addColumn<int>("startNumber");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("oldPath");
    QTest::addColumn<QByteArray>("temporary");
    QTest::addColumn<QByteArray>("final");
    const QByteArray base("FaileName_");
    QTest::newRow("first") << base << 0 << 0 << QByteArray("/dir/photo.JPG")
                           << QByteArray("ZORVEL_TMPFILE_0000.JPG") << QByteArray("FaileName_0000.JPG");
    QTest::newRow("second") << base << 0 << 1 << QByteArray("/dir/b.txt")
                            << QByteArray("ZORVEL_TMPFILE_0001.txt") << QByteArray("FaileName_0001.txt");
    QTest::newRow("no extension") << base << 0 << 0 << QByteArray("/dir/README")
                                  << QByteArray("ZORVEL_TMPFILE_0000") << QByteArray("FaileName_0000");
    QTest::newRow("all extension") << base << 0 << 3 << QByteArray("/dir/.profile")
                                   << QByteArray("ZORVEL_TMPFILE_0003.profile")
                                   << QByteArray("FaileName_0003.profile");
    // The start number enters the final name alone. Here 5 + 0 gives 0005, while the temporary
    // name uses position 0 and gives 0000.
    QTest::newRow("empty base name") << QByteArray() << 5 << 0 << QByteArray("/dir/a.txt")
                                     << QByteArray("ZORVEL_TMPFILE_0000.txt") << QByteArray("0005.txt");
    // The sum is what gets padded: 9998 + 2 gives 10000, while the temporary name still has 0002.
    QTest::newRow("start plus position past 9999")
        << base << 9998 << 2 << QByteArray("/dir/c.txt") << QByteArray("ZORVEL_TMPFILE_0002.txt")
        << QByteArray("FaileName_10000.txt");
    QTest::newRow("position past 9999")
        << base << 0 << 10049 << QByteArray("/dir/c.txt") << QByteArray("ZORVEL_TMPFILE_10049.txt")
        << QByteArray("FaileName_10049.txt");
}

void TestSequenceName::newNames()
{
    QFETCH(QByteArray, baseName);
    QFETCH(int, startNumber);
    QFETCH(int, position);
    QFETCH(QByteArray, oldPath);
    QFETCH(QByteArray, temporary);
    QFETCH(QByteArray, final);
    QCOMPARE(temporaryName(position, oldPath), temporary);
    QCOMPARE(finalName(baseName, startNumber, position, oldPath), final);
}

void TestSequenceName::nameEncodings_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ascii") << QByteArray("a.txt") << true << QStringLiteral("a.txt");
    QTest::newRow("utf-8") << QByteArray("写真.jpg") << true << QStringLiteral("写真.jpg");
    QTest::newRow("shift-jis") << QByteArray("\x83\x65\x83\x58\x83\x67.txt") << false
                               << QStringLiteral("テスト.txt");
    // Each byte is one character here. The bytes fail as UTF-8 because 0xC3 needs a continuation
    // byte from 0x80 to 0xBF, and 0xDE is not one.
    QTest::newRow("half-width katakana") << QByteArray("\xC3\xDE\xB0\xC0") << false << QStringLiteral("ﾃﾞｰﾀ");
    // The unassigned pair 0x85 0x40 becomes a single replacement character, and the pair after it
    // still decodes as テ.
    QTest::newRow("shift-jis, unassigned code")
        << QByteArray("\x85\x40\x83\x65") << false << QStringLiteral("\uFFFDテ");
    // Depends on following the row above: state left over from the bad pair would show up in this
    // result.
    QTest::newRow("shift-jis after an unassigned code")
        << QByteArray("\x83\x65") << false << QStringLiteral("テ");
    QTest::newRow("neither") << QByteArray("\xFF\xFE.dat") << false << QStringLiteral("\uFFFD\uFFFD.dat");
    // After 0xE0, UTF-8 requires a second byte of at least 0xA0, so this long form of U+0000 is
    // rejected and each of its three bytes is shown as a replacement character.
    QTest::newRow("overlong utf-8") << QByteArray("\xE0\x80\x80") << false
                                    << QStringLiteral("\uFFFD\uFFFD\uFFFD");
    // These bytes would spell U+D800; after 0xED the second byte may not exceed 0x9F.
    QTest::newRow("utf-8 surrogate") << QByteArray("\xED\xA0\x80") << false
                                     << QStringLiteral("\uFFFD\uFFFD\uFFFD");
    QTest::newRow("truncated lead byte") << QByteArray("a\x83") << false << QStringLiteral("a\uFFFD");
    // What could break a line or reorder it is written out; markup is text like any other.
    QTest::newRow("markup and entities") << QByteArray("<a href=x&#47;y><img src=z>CLICK</a>.txt") << true
                                         << QStringLiteral("<a href=x&#47;y><img src=z>CLICK</a>.txt");
    QTest::newRow("newline") << QByteArray("line1\nvictim_2.txt") << true
                             << QStringLiteral("line1\\u000Avictim_2.txt");
    // Just the control character is replaced: ESC becomes six visible characters, and the "[31m"
    // after it stays as plain text.
    QTest::newRow("C0 and DEL") << QByteArray("\t\x1B[31m\r\x7F") << true
                                << QStringLiteral("\\u0009\\u001B[31m\\u000D\\u007F");
    // In UTF-8 these are two bytes each, such as 0xC2 0x85, so the escaping has to look at decoded
    // characters, not at bytes.
    QTest::newRow("C1, next line among them")
        << u"a\u0085\u009B.txt"_s.toUtf8() << true << QStringLiteral("a\\u0085\\u009B.txt");
    // Left as it is, the override would make this name read as "photoexe.jpg".
    QTest::newRow("right-to-left override")
        << u"photo\u202Egpj.exe"_s.toUtf8() << true << QStringLiteral("photo\\u202Egpj.exe");
    QTest::newRow("marks, embeddings and isolates")
        << u"\u200E\u200F\u061C\u202A\u202C\u2066\u2069"_s.toUtf8() << true
        << QStringLiteral("\\u200E\\u200F\\u061C\\u202A\\u202C\\u2066\\u2069");
    QTest::newRow("line and paragraph separators")
        << u"a\u2028b\u2029c"_s.toUtf8() << true << QStringLiteral("a\\u2028b\\u2029c");
    // U+200D sits right below the escaped U+200E, and U+05D0 is a right-to-left letter, not a
    // control; escaping either would damage legitimate names.
    QTest::newRow("neighbours left alone")
        << u"\u200D\u2060\u05D0.txt"_s.toUtf8() << true << QStringLiteral("\u200D\u2060\u05D0.txt");
    // Escaping applies to names decoded from Shift-JIS too: 0x83 0x65 gives テ, then 0x1B is
    // written out.
    QTest::newRow("shift-jis with a control")
        << QByteArray("\x83\x65\x1B") << false << QStringLiteral("テ\\u001B");
}

void TestSequenceName::nameEncodings()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, utf8);
    QFETCH(QString, shown);
    QCOMPARE(isValidUtf8(name), utf8);
    QCOMPARE(displayName(name), shown);
}

// Runs without a GUI application, so no display is needed. The moc output is included below
// because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestSequenceName)
#include "tst_sequencename.moc"
