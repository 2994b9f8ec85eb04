// SPDX-License-Identifier: GPL-3.0-or-later
#include "phrasewrap.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;

class TestPhraseWrap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wrap_data();
    void wrap();
};

void TestPhraseWrap::wrap_data()
{
    // The width is that of the widest line expected, so the test holds for any font.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fits whole") << u"ファイルは新しい名前2個です。"_s << u"ファイルは新しい名前2個です。"_s;
    QTest::newRow("as many phrases as fit")
        << u"一時ファイル名にできませんでした、名前を変更できませんでした。ほかに2個。"_s
        << u"一時ファイル名にできませんでした、名前を変更できませんでした。\nほかに2個。"_s;
    // Broken before the brackets, not inside them and then again after a comma within.
    QTest::newRow("names in brackets")
        << u"ほかのプログラムが変えたため手を付けなかったもの2個（b.jpg、c.jpg）。"_s
        << u"ほかのプログラムが変えたため手を付けなかったもの2個\n（b.jpg、c.jpg）。"_s;
    QTest::newRow("line breaks kept") << u"3個。\n4個。"_s << u"3個。\n4個。"_s;
}

void TestPhraseWrap::wrap()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QFontMetrics metrics(QApplication::font());
    int width = 0;
    for (const QString &line : expected.split(u'\n'))
        width = std::max(width, metrics.horizontalAdvance(line));
    QCOMPARE(zorvel::wrapAtPhrases(text, metrics, width), expected);
}

QTEST_MAIN(TestPhraseWrap)
#include "tst_phrasewrap.moc"
