// SPDX-License-Identifier: GPL-3.0-or-later
#include "phrasewrap.h"

#include <QFontMetrics>
#include <QStringList>

namespace zorvel {

namespace {

// Fills lines greedily: phrasesOf cuts a line into pieces that join back to it exactly, and
// wrapAtPhrases adds pieces to a line until the next would pass the width.
QStringList phrasesOf(const QString &line)
{
    QStringList phrases;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A list of names in brackets can start a line of its own, rather than be broken inside.
        if (line[i] == u'（' && i > start) {
            phrases << line.mid(start, i - start);
            start = i;
        }
        if (line[i] == u'、' || line[i] == u'。') {
            // The mark stays with the phrase it ends: "あ、い" gives "あ、" and "い".
            phrases << line.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    if (start < line.size())
        phrases << line.mid(start);
    return phrases;
}

} // namespace

QString wrapAtPhrases(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        QString current;
        for (const QString &phrase : phrasesOf(line)) {
            // A phrase too wide by itself is kept whole, with no empty line before it.
            if (!current.isEmpty() && metrics.horizontalAdvance(current + phrase) > width) {
                lines << current;
                current.clear();
            }
            current += phrase;
        }
        // An empty input line has no phrases and still adds its empty line here.
        lines << current;
    }
    return lines.join(u'\n');
}

} // namespace zorvel
