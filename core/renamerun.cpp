// SPDX-License-Identifier: GPL-3.0-or-later
#include "renamerun.h"

#include "error.h"
#include "filelist.h"
#include "filesystem.h"
#include "namelimit.h"
#include "noreplacerename.h"
#include "passsync.h"
#include "sequencename.h"

#include <QSet>
#include <cerrno>
#include <fcntl.h>

namespace zorvel {

namespace {

bool isGone(FileSystem &fs, int dirFd, const QByteArray &name)
{
    struct stat st;
    return fs.statAt(dirFd, name, AT_SYMLINK_NOFOLLOW, st) == ENOENT;
}

// A failed rename must leave the file under one of its two names; a medium whose driver destroys it
// instead would lose every further file the same way. ENOENT says someone else removed it first.
void checkNotLost(FileSystem &fs, int dirFd, const RenameFailure &failure)
{
    if (failure.error != ENOENT && isGone(fs, dirFd, failure.name) && isGone(fs, dirFd, failure.newName))
        throw LostFileError(failure.name, failure.error);
}

// Walks the list with its selection as the cursor, renaming each selected entry to newName(position, name).
template<class NewName>
PassResult runPass(FileList &list, int pass, NewName newName, const RenameProgress &progress)
{
    PassResult result;
    RenameFailures &failures = result.failures;
    // Failures on a name that was taken: its holder may be a listed file that leaves it later in the pass,
    // as the names an interrupted run left behind do.
    struct Taken
    {
        size_t failure, position;
    };
    std::vector<Taken> taken;
    FileSystem &fs = list.fileSystem();
    const int dirFd = list.directoryDescriptor();
    const int total = list.count();
    result.names.reserve(size_t(total));
    for (int position = 0; position < total; ++position) {
        const int selected = list.selectionIndex();
        if (selected >= 0) {
            const QByteArray &name = list.name(selected);
            QByteArray target = newName(position, name);
            // A file that already bears its new name has nothing to do.
            if (target == name) {
                result.names.push_back(name);
            } else if (const int err = renameNoReplace(fs, dirFd, name, target)) {
                if (err == EEXIST)
                    taken.push_back({failures.size(), result.names.size()});
                failures.push_back({name, std::move(target), err, pass});
                checkNotLost(fs, dirFd, failures.back());
                result.names.push_back(name);
            } else {
                result.names.push_back(std::move(target));
            }
        }
        list.setSelectionIndex(selected + 1);
        if (progress)
            progress(pass, position + 1, total);
    }
    // Tried again from the last: a holder that was itself waiting for a name further on has moved by then.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        RenameFailure &failure = failures[it->failure];
        failure.error = renameNoReplace(fs, dirFd, failure.name, failure.newName);
        if (failure.error != 0)
            checkNotLost(fs, dirFd, failure);
        else
            result.names[it->position] = failure.newName;
    }
    std::erase_if(failures, [](const RenameFailure &failure) { return failure.error == 0; });
    // A crash after a finished pass must not bring old names back, and a medium that cannot say it kept
    // them has not.
    if (total > 0) {
        if (const int err = syncPass(fs, dirFd, result.names))
            throw SyncError(err);
    }
    return result;
}

// Runs one step of the run; an error it raises says where the files stand.
template<class Step> auto during(const QString &standing, Step step)
{
    try {
        return step();
    } catch (Error &e) {
        e.setDetail(standing);
        throw;
    }
}

} // namespace

void checkBaseName(const FileList &list, const QByteArray &baseName, int startNumber)
{
    if (baseName.contains('/'))
        throw BaseNameError(QStringLiteral("ファイル名に「/」は使えません"));
    if (baseName.contains('\0'))
        throw BaseNameError(QStringLiteral("ファイル名にNUL文字は使えません"));
    // A leading dot would hide every renamed file: the list would come back empty after the run.
    if (baseName.startsWith('.'))
        throw BaseNameError(QStringLiteral("「.」で始まるファイル名は隠しファイルになります"));
    const NameLimit limit = list.directoryDescriptor() >= 0
                                ? nameLimitOf(list.fileSystem(), list.directoryDescriptor())
                                : NameLimit{};
    if (const char c = limit.windowsForbidden(baseName)) {
        throw BaseNameError(QStringLiteral("このメディアのファイル名に「%1」は使えません")
                                .arg(c < 0x20 ? QStringLiteral("制御文字") : QString(QLatin1Char(c))));
    }
    const qsizetype baseLength = limit.lengthOf(baseName);
    for (int position = 0; position < list.count(); ++position) {
        const qsizetype length = baseLength + sequenceLength(qint64(startNumber) + position) +
                                 limit.lengthOf(extensionOf(list.name(position)));
        if (length > limit.max)
            throw BaseNameError((limit.windowsNames
                                     ? QStringLiteral("変更後のファイル名が%1文字を超えます")
                                     : QStringLiteral("変更後のファイル名が%1バイトを超えます"))
                                    .arg(limit.max));
    }
}

PassResult renameToTemporaryNames(FileList &list, const RenameProgress &progress)
{
    return runPass(
        list, 1, [](int position, const QByteArray &name) { return temporaryName(position, name); },
        progress);
}

PassResult renameToFinalNames(FileList &list, const QByteArray &baseName, int startNumber,
                              const RenameProgress &progress)
{
    list.setSelectionIndex(0);
    return runPass(
        list, 2,
        [&](int position, const QByteArray &name) {
            return finalName(baseName, startNumber, position, name);
        },
        progress);
}

RenameReport renameAll(FileList &list, const RenamePasses &passes)
{
    const QString firstStanding = QStringLiteral("ファイルは元の名前か一時ファイル名（%1…）のままです。")
                                      .arg(QString::fromLatin1(temporaryPrefix));
    const QString secondStanding = QStringLiteral("ファイルは一時ファイル名か新しい名前になっています。");
    list.setSelectionIndex(0);
    RenameReport report;
    PassResult first = during(firstStanding, passes.first);
    report.failures = std::move(first.failures);
    // Only what the first pass renamed goes on: a file that arrived since was never shown nor confirmed.
    const QSet<QByteArray> ofTheRun(first.names.begin(), first.names.end());
    first.names = {};
    report.arrived = during(firstStanding, [&] { return list.rereadOnly(ofTheRun); });
    PassResult second = during(secondStanding, passes.second);
    report.failures.insert(report.failures.end(), std::make_move_iterator(second.failures.begin()),
                           std::make_move_iterator(second.failures.end()));
    during(QStringLiteral("ファイルは新しい名前に変更済みです。"), [&] { list.reread(); });
    report.count = list.count();
    return report;
}

} // namespace zorvel
