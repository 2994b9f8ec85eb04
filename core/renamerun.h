// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <functional>
#include <vector>

namespace zorvel {

class FileList;

struct RenameFailure
{
    QByteArray name;    // the name the file kept
    QByteArray newName; // the name it should have taken
    int error = 0;      // errno
    int pass = 0;       // 1 or 2
};
using RenameFailures = std::vector<RenameFailure>;

// What one pass did: the files it could not rename, and the name each listed entry bears after it, in
// the order of the list.
struct PassResult
{
    RenameFailures failures;
    std::vector<QByteArray> names;
};

// Called as a pass goes: pass is 1 or 2, done files out of total.
using RenameProgress = std::function<void(int pass, int done, int total)>;

// Throws BaseNameError when the base name holds "/" or NUL, starts with "." (hiding the files), or would make
// a final name longer than the directory allows. An empty base name is fine.
void checkBaseName(const FileList &list, const QByteArray &baseName, int startNumber);

// First pass: from the selected entry (the run selects the first) every entry takes its temporary name.
// The pass goes on past a file it cannot rename. Throws when the directory cannot be synced afterwards
// (SyncError), when a failed rename lost the file (LostFileError) or left it under two names.
PassResult renameToTemporaryNames(FileList &list, const RenameProgress &progress = {});

// Second pass: from the first entry every entry takes its final name; throws as the first pass does.
PassResult renameToFinalNames(FileList &list, const QByteArray &baseName, int startNumber,
                              const RenameProgress &progress = {});

// The two passes as the run calls them, each on the run's file list.
struct RenamePasses
{
    std::function<PassResult()> first;
    std::function<PassResult()> second;
};

struct RenameReport
{
    RenameFailures failures; // both passes
    int arrived = 0;         // files that appeared during the run and were left as they were
    int count = 0;           // entries listed after the run
};

// The whole run: select the first entry, first pass, re-read the entries of the first pass, second pass,
// re-read. Throws IoError when a re-read fails and what the passes throw, each with a detail that says
// where the files stand.
RenameReport renameAll(FileList &list, const RenamePasses &passes);

} // namespace zorvel
