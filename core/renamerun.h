// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "noreplacerename.h"
#include "runledger.h"
#include "runlisting.h"

#include <QByteArray>
#include <QHash>
#include <atomic>
#include <vector>

namespace zorvel {

class FileList;
class FileSystem;

struct RenameFailure
{
    QByteArray name;    // the name the file kept
    QByteArray newName; // the name it should have taken
    int error = 0;      // errno
    int pass = 0;       // 1 or 2
};
using RenameFailures = std::vector<RenameFailure>;

// Pass 0 while the run looks at the directory before the first pass.
struct RunProgress
{
    int pass = 0;
    int done = 0;
    int total = 0;
};

struct RenameReport
{
    RenameFailures failures; // both passes
    int arrived = 0;         // plain files that appeared after the confirmation, left as they are
    FileStanding standing;   // the run's files
    int count = 0;           // plain files listed after the run
};

// One rename run over the files a list showed when the user confirmed it: every one takes a temporary
// name, then base name + number + its extension, numbered in the order of the list. The run keeps a ledger
// of its files and checks the directory against it before each pass and after the last, so that it renames
// only its own files and knows at every step where each of them is.
class RenameRun
{
public:
    // Takes the list's files, its directory and what its listing found of the medium; asks the medium
    // nothing, so that the window's thread may make it. Throws BaseNameError when the base name holds "/" or
    // NUL, starts with "." (hiding the files), holds what the medium's names cannot, or would make a name
    // longer than the directory allows. An empty base name is fine.
    RenameRun(const FileList &list, QByteArray baseName, int startNumber);
    ~RenameRun();
    RenameRun(const RenameRun &) = delete;
    RenameRun &operator=(const RenameRun &) = delete;

    // The whole run; it may go on another thread than the list's. Throws IoError when the directory
    // cannot be read, LostFileError when a file of the run is gone, SyncError, TwoNamesError and
    // StoppedError; each with a detail that says where the files stand.
    RenameReport perform();

    // What the run has done so far; after perform() threw, what it did before it stopped.
    RenameReport report() const;

    // May be read from any thread while the run goes.
    RunProgress progress() const;
    // Asks the run to stop at its next safe point. Safe in a signal handler.
    void requestStop() noexcept;

    // The files in the order of the second pass, as the list shows them then: valid from the moment
    // progress() says pass 2, until the run is destroyed.
    const std::vector<QByteArray> &secondPassNames() const { return m_secondPassNames; }
    // After perform(), also after it threw: what the directory held at the last look, or nothing when
    // the run ended before one.
    RunListing takeListing() { return std::move(m_listing); }

private:
    struct Seen;

    // A rename a pass made, with the name and state its file had before it.
    struct PassRename
    {
        int index;
        QByteArray name;
        NameState state;
    };

    template<class NewName> void renamePass(int pass, const std::vector<int> &order, NewName newName);
    // The classic names of the two passes.
    void renametemp();
    void renamestart();

    enum class Look
    {
        First,        // takes each file's identity, before the first pass
        AfterFailure, // a failed rename seems to have taken the file with it
        AfterPass,
        Last, // also lists the directory for the file list
    };
    // Reads the directory and checks every file of the run against it, settling where the failed renames
    // left their files; throws LostFileError for a file that is gone.
    void checkDirectory(Look look);
    // The names a pass made: head + the number of the file's place + its extension.
    struct MadeNames
    {
        QByteArrayView head;
        qint64 first = 0;                        // the number of the first place
        const std::vector<int> *order = nullptr; // the ledger index at each place; none: the place itself
        size_t places = 0;
    };
    // The file of the run that bears the name, when it is one the pass made for its place; -1 otherwise.
    int bearerOfMadeName(const MadeNames &made, QByteArrayView name) const;
    FileIdentity identify(QByteArrayView name, unsigned char type, ino_t inode, bool first);
    bool isStill(const FileIdentity &now, const FileIdentity &taken) const;
    bool isGone(const QByteArray &name);
    void stopIfAsked(const std::vector<PassRename> &renamed);
    void syncPass(const std::vector<PassRename> &renamed);
    void setProgress(int pass, int done, int total);

    FileSystem &m_fileSystem;
    // The list's directory, until the run has opened its own.
    int m_listedFd = -1;
    int m_directoryFd = -1;
    bool m_byAttributes = false;
    // Nanoseconds since the epoch, a FAT time's two seconds early, when the first pass began; 0 before.
    qint64 m_renamedSince = 0;
    NoReplaceMethod m_noReplaceMethod = NoReplaceMethod::Flag;
    QByteArray m_baseName;
    int m_startNumber = 0;

    std::vector<LedgerEntry> m_ledger;
    // The ledger index of each file in the order the directory gave them for the listing, where known.
    std::vector<quint32> m_listedOrder;
    // Where a failed rename of this pass may have put a file all the same, by ledger index: an error
    // answer does not prove the rename was not done.
    QHash<int, QByteArray> m_unsure;
    RenameFailures m_failures;
    int m_arrived = 0;
    std::vector<int> m_secondPassOrder;
    std::vector<QByteArray> m_secondPassNames;
    RunListing m_listing;

    std::atomic<int> m_pass{0};
    std::atomic<int> m_done{0};
    std::atomic<int> m_total{0};
    std::atomic<bool> m_stopAsked{false};
};

} // namespace zorvel
