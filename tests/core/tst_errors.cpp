// SPDX-License-Identifier: GPL-3.0-or-later
#include "error.h"

#include <QTest>
#include <cerrno>
#include <cstring>

using namespace zorvel;

namespace {

// The codes whose message is a text of its own rather than "I/O ｴﾗｰ (n)".
constexpr int codesWithText[] = {2, 3, 4, 5, 100, 101, 106};

// Splits the codes into two groups for everyErrnoReadsAsItsCause: a listed code may only come from
// the errno values named for it, while every other code must read as the generic text with its
// number. When a code gains a text of its own and an errno maps to it, the array has to grow too,
// or the generic comparison fails.
bool hasText(int code)
{
    return std::find(std::begin(codesWithText), std::end(codesWithText), code) != std::end(codesWithText);
}

} // namespace

// Checks the way from an errno to what the user reads: errno to code, code to message, and errno
// to reason. Qt Test runs each function ending in _data first, then its test once per row.
class TestErrors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ioErrorTexts_data();
    void ioErrorTexts();
    void errnoMeanings_data();
    void errnoMeanings();
    void everyErrnoReadsAsItsCause();
};

void TestErrors::ioErrorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("2") << 2 << QStringLiteral("ﾌｧｲﾙが見つかりません");
    QTest::newRow("3") << 3 << QStringLiteral("不正なﾌｧｲﾙ名です");
    QTest::newRow("4") << 4 << QStringLiteral("ｵｰﾌﾟﾝしたﾌｧｲﾙが多すぎます");
    QTest::newRow("5") << 5 << QStringLiteral("ﾌｧｲﾙへのｱｸｾｽが拒否されました");
    QTest::newRow("100") << 100 << QStringLiteral("ﾌｧｲﾙの末尾以降を読み込みました");
    QTest::newRow("101") << 101 << QStringLiteral("ﾃﾞｨｽｸがいっぱいです");
    QTest::newRow("106") << 106 << QStringLiteral("入力値が数値ではありません");
    // 21 and 40 have no text of their own, so the number itself must appear in the message.
    QTest::newRow("21") << 21 << QStringLiteral("I/O ｴﾗｰ (21)");
    QTest::newRow("40") << 40 << QStringLiteral("I/O ｴﾗｰ (40)");
}

void TestErrors::ioErrorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    const IoError error(code);
    QCOMPARE(error.message(), message);
    // The bytes of what() must decode as UTF-8 to the same text, so a handler that only knows
    // what() shows the same message.
    QCOMPARE(QString::fromUtf8(error.what()), message);
}

void TestErrors::errnoMeanings_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    // A code doesn't settle the reason: 3 goes with a missing file, a bad name and a name that is
    // too long.
    const QString notFound = QStringLiteral("ファイルが見つかりません");
    const QString denied = QStringLiteral("変更する権限がありません");
    const QString medium = QStringLiteral("ディスクの読み書きに失敗しました");
    const QString network = QStringLiteral("ネットワークの接続に失敗しました");
    const QString badName = QStringLiteral("ファイル名に使えない文字があります");
    QTest::newRow("ENOENT") << ENOENT << 3 << notFound;
    QTest::newRow("ENOTDIR") << ENOTDIR << 3 << notFound;
    QTest::newRow("EACCES") << EACCES << 5 << denied;
    QTest::newRow("EPERM") << EPERM << 5 << denied;
    QTest::newRow("EMFILE") << EMFILE << 4 << QStringLiteral("開いているファイルが多すぎます");
    QTest::newRow("ENOSPC") << ENOSPC << 101 << QStringLiteral("ディスクの空きがありません");
    QTest::newRow("EDQUOT") << EDQUOT << 101 << QStringLiteral("ディスクの空きがありません");
    QTest::newRow("EEXIST") << EEXIST << 80 << QStringLiteral("同じ名前のファイルがあります");
    QTest::newRow("EROFS") << EROFS << 19 << QStringLiteral("書き込み禁止のメディアです");
    QTest::newRow("EBUSY") << EBUSY << 32 << QStringLiteral("ファイルが使用中です");
    QTest::newRow("EINVAL") << EINVAL << 3 << badName;
    QTest::newRow("EILSEQ") << EILSEQ << 3 << badName;
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << 3 << QStringLiteral("ファイル名が長すぎます");
    QTest::newRow("EIO") << EIO << 21 << medium;
    QTest::newRow("ENOMEDIUM") << ENOMEDIUM << 21 << medium;
    QTest::newRow("ENXIO") << ENXIO << 21 << medium;
    // Shares code 21 with EIO but blames the network, not the disk.
    QTest::newRow("ESTALE") << ESTALE << 21 << network;
    // Their numbers are classic codes with texts that would tell something else entirely.
    QTest::newRow("ENETDOWN") << ENETDOWN << 21 << network;
    QTest::newRow("ENETUNREACH") << ENETUNREACH << 21 << network;
    // EINTR is 4 on Linux, and code 4 speaks of too many open files, so it must land on 31
    // instead.
    QTest::newRow("EINTR") << EINTR << 31 << QStringLiteral("予期しないエラーです（EINTR）");
    QTest::newRow("EISCONN") << EISCONN << 31 << QStringLiteral("予期しないエラーです（EISCONN）");
    // No errno has this number, so the reason shows the number where a name would stand.
    QTest::newRow("not an errno value") << 4095 << 31 << QStringLiteral("予期しないエラーです（4095）");
}

void TestErrors::errnoMeanings()
{
    QFETCH(int, err);
    QFETCH(int, code);
    QFETCH(QString, reason);
    QCOMPARE(ioErrorCodeFromErrno(err), code);
    QCOMPARE(failureReason(err), reason);
}

void TestErrors::everyErrnoReadsAsItsCause()
{
    // A code with a text of its own names one cause; any errno value landing there by its number alone
    // would tell the user something false.
    const QMap<int, QList<int>> errnosForCode = {
        {2, {}},
        {3, {ENOENT, ENOTDIR, EINVAL, EILSEQ, ELOOP, ENAMETOOLONG}},
        {4, {EMFILE, ENFILE}},
        {5, {EACCES, EPERM}},
        {100, {}},
        {101, {ENOSPC, EDQUOT, EFBIG}},
        {106, {}},
    };
    // Starts at 1 because 0 means no error. Numbers without a symbolic name are skipped.
    for (int err = 1; err < 256; ++err) {
        if (!::strerrorname_np(err))
            continue;
        const int code = ioErrorCodeFromErrno(err);
        if (hasText(code)) {
            // value() gives an empty list for a missing key, so a code in codesWithText without an
            // entry here fails for any errno that maps to it, just as 2, 100 and 106 do.
            QVERIFY2(errnosForCode.value(code).contains(err), ::strerrorname_np(err));
        } else {
            QCOMPARE(IoError(code).message(), QStringLiteral("I/O ｴﾗｰ (%1)").arg(code));
        }
        QVERIFY2(!failureReason(err).isEmpty(), ::strerrorname_np(err));
    }
}

QTEST_GUILESS_MAIN(TestErrors)
#include "tst_errors.moc"
