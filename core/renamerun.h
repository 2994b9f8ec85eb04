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
};
using RenameFailures = std::vector<RenameFailure>;

// Called as a pass goes: pass is 1 or 2, done files out of total.
using RenameProgress = std::function<void(int pass, int done, int total)>;

// Throws BaseNameError when the base name holds "/" or NUL, starts with "." (hiding the files), or would make
// a final name longer than the directory allows. An empty base name is fine.
void checkBaseName(const FileList &list, const QByteArray &baseName, int startNumber);

// First pass: from the selected entry (the run selects the first) every entry takes its temporary name.
// Returns the files that could not be renamed; the pass goes on past them.
RenameFailures renameToTemporaryNames(FileList &list, const RenameProgress &progress = {});

// Second pass: from the first entry every entry takes its final name. Returns the files not renamed.
RenameFailures renameToFinalNames(FileList &list, const QByteArray &baseName, int startNumber,
                                  const RenameProgress &progress = {});

struct RenameReport
{
    RenameFailures failures; // both passes
    int count = 0;           // entries listed after the run
};

// The whole run: check the base name, select the first entry, first pass, re-read, second pass, re-read.
// Throws BaseNameError before anything is renamed, IoError when a re-read fails.
RenameReport renameAll(FileList &list, const QByteArray &baseName, int startNumber,
                       const RenameProgress &progress = {});

} // namespace zorvel
