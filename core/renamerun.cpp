#include "renamerun.h"

#include "error.h"
#include "filelist.h"
#include "filesystem.h"
#include "noreplacerename.h"
#include "sequencename.h"

#include <cerrno>

namespace zorvel {

namespace {

// Walks the list with its selection as the cursor, renaming each selected entry to newName(position, name).
template<class NewName>
RenameFailures runPass(FileList &list, int pass, NewName newName, const RenameProgress &progress)
{
    RenameFailures failures;
    // Failures on a name that was taken: its holder may be a listed file that leaves it later in the pass,
    // as the names an interrupted run left behind do.
    std::vector<size_t> taken;
    FileSystem &fs = list.fileSystem();
    const int dirFd = list.directoryDescriptor();
    const int total = list.count();
    for (int position = 0; position < total; ++position) {
        const int selected = list.selectionIndex();
        if (selected >= 0) {
            const QByteArray &name = list.name(selected);
            QByteArray target = newName(position, name);
            // A file that already bears its new name has nothing to do.
            if (target != name) {
                if (const int err = renameNoReplace(fs, dirFd, name, target)) {
                    if (err == EEXIST)
                        taken.push_back(failures.size());
                    failures.push_back({name, std::move(target), err});
                }
            }
        }
        list.setSelectionIndex(selected + 1);
        if (progress)
            progress(pass, position + 1, total);
    }
    // Tried again from the last: a holder that was itself waiting for a name further on has moved by then.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        RenameFailure &failure = failures[*it];
        failure.error = renameNoReplace(fs, dirFd, failure.name, failure.newName);
    }
    std::erase_if(failures, [](const RenameFailure &failure) { return failure.error == 0; });
    // A crash after a finished pass must not bring old names back.
    if (total > 0)
        fs.sync(dirFd);
    return failures;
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
    const long nameMax =
        list.directoryDescriptor() >= 0 ? list.fileSystem().nameMax(list.directoryDescriptor()) : 255;
    for (int position = 0; position < list.count(); ++position) {
        const qsizetype length = baseName.size() + sequenceLength(qint64(startNumber) + position) +
                                 extensionOf(list.name(position)).size();
        if (length > nameMax)
            throw BaseNameError(QStringLiteral("変更後のファイル名が%1バイトを超えます").arg(nameMax));
    }
}

RenameFailures renameToTemporaryNames(FileList &list, const RenameProgress &progress)
{
    return runPass(
        list, 1, [](int position, const QByteArray &name) { return temporaryName(position, name); },
        progress);
}

RenameFailures renameToFinalNames(FileList &list, const QByteArray &baseName, int startNumber,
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

RenameReport renameAll(FileList &list, const QByteArray &baseName, int startNumber,
                       const RenameProgress &progress)
{
    checkBaseName(list, baseName, startNumber);
    list.setSelectionIndex(0);
    RenameReport report;
    report.failures = renameToTemporaryNames(list, progress);
    list.reread();
    RenameFailures second = renameToFinalNames(list, baseName, startNumber, progress);
    report.failures.insert(report.failures.end(), std::make_move_iterator(second.begin()),
                           std::make_move_iterator(second.end()));
    list.reread();
    report.count = list.count();
    return report;
}

} // namespace zorvel
