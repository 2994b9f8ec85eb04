// SPDX-License-Identifier: GPL-3.0-or-later
#include "runledger.h"

#include "namedecoding.h"
#include "sequencename.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace zorvel {

namespace {

// A name is worth showing up to this many of a kind; past that the count says enough.
constexpr qsizetype namesShown = 3;

// The counter rises for every file while the names stop at namesShown, so a counter above
// names.size() tells part() that some went unnamed.
void count(int &counter, QByteArrayList &names, const QByteArray &name)
{
    ++counter;
    if (names.size() < namesShown)
        names.append(name);
}

// Without names only the count appears. Five files with three names kept give the count 5個, the
// three names in brackets and a closing "…"; with exactly three files the bracket closes without
// it.
QString part(const QString &what, int counter, const QByteArrayList &names)
{
    QString text = what + QString::number(counter) + u"個"_s;
    if (names.isEmpty())
        return text;
    QStringList shown;
    for (const QByteArray &name : names)
        shown << displayName(name);
    return text + u"（"_s + shown.join(u"、"_s) + (counter > names.size() ? u"、…）"_s : u"）"_s);
}

} // namespace

FileStanding standingOf(const std::vector<LedgerEntry> &ledger)
{
    FileStanding standing;
    for (const LedgerEntry &entry : ledger) {
        switch (entry.state) {
        case NameState::Old:
            count(standing.old, standing.oldNames, entry.name);
            break;
        case NameState::Temporary:
            count(standing.temporary, standing.temporaryNames, entry.name);
            break;
        case NameState::Final:
            // Counted without names: standingText() and standingAfterError() give only the number
            // of these.
            ++standing.final;
            break;
        case NameState::Left:
            count(standing.left, standing.leftNames, entry.name);
            break;
        case NameState::Lost:
            count(standing.lost, standing.lostNames, entry.name);
            break;
        }
    }
    return standing;
}

QString standingText(const FileStanding &standing)
{
    QStringList parts;
    if (standing.old > 0)
        parts << part(u"元の名前のまま"_s, standing.old, standing.oldNames);
    if (standing.temporary > 0) {
        parts << part(u"一時ファイル名（%1…）"_s.arg(QString::fromLatin1(temporaryPrefix)),
                      standing.temporary, standing.temporaryNames);
    }
    if (standing.lost > 0)
        parts << part(u"見つからないもの"_s, standing.lost, standing.lostNames);
    // With every file under its final name, or an empty ledger, the text is empty;
    // standingAfterError() relies on this to tell the finished case apart.
    if (parts.isEmpty() && standing.left == 0)
        return {};
    // Reached only when some file stands elsewhere, so the finished ones are told as the rest of
    // the picture.
    if (standing.final > 0)
        parts << part(u"新しい名前"_s, standing.final, {});
    QString text;
    if (!parts.isEmpty())
        text = u"ファイルは"_s + parts.join(u"、"_s) + u"です。"_s;
    // A sentence of its own, which stands alone when parts is empty, as when all files were left.
    if (standing.left > 0) {
        text +=
            part(u"ほかのプログラムが変えたため手を付けなかったもの"_s, standing.left, standing.leftNames) +
            u"。"_s;
    }
    return text;
}

// After an error even a ledger with all files renamed is worth telling: four final files give an
// empty standingText(), and here a sentence with 4個. Only an empty ledger still gives nothing.
QString standingAfterError(const FileStanding &standing)
{
    const QString text = standingText(standing);
    if (!text.isEmpty() || standing.final == 0)
        return text;
    return u"ファイルは"_s + part(u"新しい名前"_s, standing.final, {}) + u"です。"_s;
}

} // namespace zorvel
