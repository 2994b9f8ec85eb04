// SPDX-License-Identifier: GPL-3.0-or-later
#include "renamerun.h"

#include "entrykind.h"
#include "error.h"
#include "filelist.h"
#include "filesystem.h"
#include "namecollation.h"
#include "namelimit.h"
#include "noreplacerename.h"
#include "passsync.h"
#include "sequencename.h"

#include <QDateTime>
#include <QScopeGuard>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <utility>

namespace zorvel {

namespace {

void checkBaseName(const FileList &list, const QByteArray &baseName, int startNumber)
{
    if (baseName.contains('/'))
        throw BaseNameError(QStringLiteral("ファイル名に「/」は使えません"));
    if (baseName.contains('\0'))
        throw BaseNameError(QStringLiteral("ファイル名にNUL文字は使えません"));
    // A leading dot would hide every renamed file: the list would come back empty after the run.
    if (baseName.startsWith('.'))
        throw BaseNameError(QStringLiteral("「.」で始まるファイル名は隠しファイルになります"));
    const NameLimit limit = list.directoryDescriptor() >= 0 ? list.medium().nameLimit : NameLimit{};
    if (const char c = limit.windowsForbidden(baseName)) {
        throw BaseNameError(QStringLiteral("このメディアのファイル名に「%1」は使えません")
                                .arg(c < 0x20 ? QStringLiteral("制御文字") : QString(QLatin1Char(c))));
    }
    const qsizetype baseLength = limit.lengthOf(baseName);
    // No extension is longer than its name: where the longest name would fit whole after the longest
    // number, every new name fits, and no name's bytes need be read for it.
    const qsizetype longestNumber = std::max(
        sequenceLength(startNumber), sequenceLength(qint64(startNumber) + std::max(0, list.count() - 1)));
    qsizetype longestName = 0;
    for (int position = 0; position < list.count(); ++position)
        longestName = std::max(longestName, list.name(position).size());
    if (baseLength + longestNumber + longestName <= limit.max)
        return;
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

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

qint64 nanoseconds(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

// What one look at the directory found of the run's files.
struct RenameRun::Seen
{
    enum : quint8
    {
        Not,
        UnderName,
        UnderNewName,
        Changed, // its name holds something else now
    };
};

RenameRun::RenameRun(const FileList &list, QByteArray baseName, int startNumber)
    : m_fileSystem(list.fileSystem()), m_baseName(std::move(baseName)), m_startNumber(startNumber)
{
    checkBaseName(list, m_baseName, m_startNumber);
    if (list.directoryDescriptor() < 0)
        throw IoError(ioErrorCodeFromErrno(ENOENT));
    // Held for the run, which opens its own from it (see perform): asks nothing of the medium.
    if (const int err = m_fileSystem.duplicate(list.directoryDescriptor(), m_listedFd))
        throw IoError(ioErrorCodeFromErrno(err));
    m_byAttributes = list.medium().knownByAttributes;
    m_noReplaceMethod = list.medium().noReplace;
    m_ledger.reserve(size_t(list.count()));
    for (int i = 0; i < list.count(); ++i)
        m_ledger.push_back({list.name(i), {}, NameState::Old});
    if (list.readOrder().size() == m_ledger.size())
        m_listedOrder = list.readOrder();
}

RenameRun::~RenameRun()
{
    for (const int fd : {m_listedFd, m_directoryFd}) {
        if (fd >= 0)
            m_fileSystem.close(fd);
    }
}

RunProgress RenameRun::progress() const
{
    return {m_pass.load(std::memory_order_acquire), m_done.load(std::memory_order_relaxed),
            m_total.load(std::memory_order_relaxed)};
}

void RenameRun::requestStop() noexcept
{
    m_stopAsked.store(true);
}

void RenameRun::setProgress(int pass, int done, int total)
{
    m_total.store(total, std::memory_order_relaxed);
    m_done.store(done, std::memory_order_relaxed);
    m_pass.store(pass, std::memory_order_release);
}

RenameReport RenameRun::perform()
{
    try {
        setProgress(0, 0, int(m_ledger.size()));
        // A descriptor of the run's own, opened here on the run's thread: its reads keep their position
        // whatever the list does meanwhile.
        const int err = m_fileSystem.reopenDirectory(m_listedFd, m_directoryFd);
        m_fileSystem.close(std::exchange(m_listedFd, -1));
        if (err)
            throw IoError(ioErrorCodeFromErrno(err));
        checkDirectory(Look::First);
        m_renamedSince = QDateTime::currentMSecsSinceEpoch() * 1000000 - qint64(2) * 1000000000;
        renametemp();
        stopIfAsked({});
        checkDirectory(Look::AfterPass);
        renamestart();
        stopIfAsked({});
        checkDirectory(Look::Last);
    } catch (Error &e) {
        if (e.detail().isEmpty())
            e.setDetail(standingAfterError(standingOf(m_ledger)));
        throw;
    }
    return report();
}

RenameReport RenameRun::report() const
{
    RenameReport report;
    report.failures = m_failures;
    report.arrived = m_arrived;
    report.standing = standingOf(m_ledger);
    report.count = int(m_listing.names.size());
    return report;
}

void RenameRun::renametemp()
{
    std::vector<int> order(m_ledger.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    renamePass(1, order, [](int position, const QByteArray &name) { return temporaryName(position, name); });
}

void RenameRun::renamestart()
{
    // Numbered in the order the list shows the names the first pass left.
    std::vector<QByteArray> names;
    std::vector<int> indices;
    for (size_t i = 0; i < m_ledger.size(); ++i) {
        if (m_ledger[i].state != NameState::Left) {
            names.push_back(m_ledger[i].name);
            indices.push_back(int(i));
        }
    }
    const std::vector<quint32> order = sequenceNameOrder(names, temporaryPrefix);
    m_secondPassOrder.clear();
    m_secondPassNames.clear();
    m_secondPassOrder.reserve(order.size());
    m_secondPassNames.reserve(order.size());
    for (const quint32 i : order) {
        m_secondPassOrder.push_back(indices[i]);
        m_secondPassNames.push_back(std::move(names[i]));
    }
    renamePass(2, m_secondPassOrder, [&](int position, const QByteArray &name) {
        return finalName(m_baseName, m_startNumber, position, name);
    });
}

template<class NewName> void RenameRun::renamePass(int pass, const std::vector<int> &order, NewName newName)
{
    const NameState reached = pass == 1 ? NameState::Temporary : NameState::Final;
    // Failures on a name that was taken: its holder may be a file of the run that leaves it later in the
    // pass, as the names an interrupted run left behind do.
    struct Taken
    {
        size_t failure;
        int index;
    };
    std::vector<Taken> taken;
    std::vector<PassRename> renamed;
    // Done, the file takes the target itself, and the caller's is left empty.
    const auto rename = [&](int index, QByteArray &target) {
        LedgerEntry &entry = m_ledger[size_t(index)];
        const NoReplaceResult result =
            renameNoReplace(m_fileSystem, m_directoryFd, m_noReplaceMethod, entry.name, target);
        if (result.error == 0) {
            renamed.push_back({index, std::exchange(entry.name, std::move(target)), entry.state});
            entry.state = reached;
            m_unsure.remove(index);
            return 0;
        }
        if (!result.detour.isEmpty()) {
            // Left halfway through a change of letter case, on a temporary name of its own.
            renamed.push_back({index, std::exchange(entry.name, result.detour), entry.state});
            entry.state = NameState::Temporary;
        }
        // An error answer does not prove the file kept its name (a reply lost on a network or FUSE
        // filesystem): the look after the pass finds it under one of the two.
        m_unsure.insert(index, target);
        return result.error;
    };
    // A medium whose driver destroys a file on a failed rename would lose every further file the same way:
    // the run stops at the first. ENOENT: someone else took the file first, which the look after the pass
    // tells.
    const auto checkNotLost = [&](const RenameFailure &failure) {
        if (failure.error != ENOENT && isGone(failure.name) && isGone(failure.newName))
            checkDirectory(Look::AfterFailure);
    };

    const int total = int(order.size());
    renamed.reserve(order.size());
    setProgress(pass, 0, total);
    for (int position = 0; position < total; ++position) {
        stopIfAsked(renamed);
        const int index = order[size_t(position)];
        LedgerEntry &entry = m_ledger[size_t(index)];
        if (entry.state != NameState::Left) {
            QByteArray target = newName(position, entry.name);
            // A file that already bears its new name has nothing to do.
            if (target == entry.name) {
                entry.state = reached;
            } else if (const int err = rename(index, target)) {
                if (err == EEXIST)
                    taken.push_back({m_failures.size(), index});
                m_failures.push_back({entry.name, std::move(target), err, pass});
                checkNotLost(m_failures.back());
            }
        }
        m_done.store(position + 1, std::memory_order_relaxed);
    }
    // Tried again from the last: a holder that was itself waiting for a name further on has moved by then.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        stopIfAsked(renamed);
        RenameFailure &failure = m_failures[it->failure];
        failure.error = rename(it->index, failure.newName);
        failure.name = m_ledger[size_t(it->index)].name;
        if (failure.error != 0)
            checkNotLost(failure);
    }
    std::erase_if(m_failures, [](const RenameFailure &failure) { return failure.error == 0; });
    syncPass(renamed);
}

void RenameRun::syncPass(const std::vector<PassRename> &renamed)
{
    // A crash after a finished pass must not bring old names back, and a medium that cannot say it kept
    // them has not.
    if (renamed.empty())
        return;
    const int err = zorvel::syncPass(m_fileSystem, m_directoryFd);
    if (err == 0)
        return;
    // Each file the pass renamed may be under either name now: a driver that could not write shows again
    // what the medium holds (vfat does). The error tells where the directory has them.
    QHash<int, QByteArray> newNames;
    for (const PassRename &rename : renamed)
        newNames.insert(rename.index, m_ledger[size_t(rename.index)].name);
    for (auto it = renamed.rbegin(); it != renamed.rend(); ++it) {
        m_ledger[size_t(it->index)].name = it->name;
        m_ledger[size_t(it->index)].state = it->state;
    }
    m_unsure.insert(newNames);
    try {
        checkDirectory(Look::AfterFailure);
    } catch (const Error &) {
        // The look has marked what it could not find; the failed sync is the cause to tell.
    }
    throw SyncError(err);
}

void RenameRun::stopIfAsked(const std::vector<PassRename> &renamed)
{
    if (!m_stopAsked.load(std::memory_order_relaxed))
        return;
    syncPass(renamed);
    throw StoppedError();
}

bool RenameRun::isGone(const QByteArray &name)
{
    struct stat st;
    return m_fileSystem.statAt(m_directoryFd, name, AT_SYMLINK_NOFOLLOW, st) == ENOENT;
}

FileIdentity RenameRun::identify(QByteArrayView name, unsigned char type, ino_t inode, bool first)
{
    FileIdentity identity;
    struct stat st;
    if (type == DT_UNKNOWN || m_byAttributes) {
        if (m_fileSystem.statAt(m_directoryFd, name.toByteArray(), AT_SYMLINK_NOFOLLOW, st) != 0)
            return identity;
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
        identity.size = m_byAttributes ? st.st_size : 0;
        identity.modified = m_byAttributes ? nanoseconds(st.st_mtim) : 0;
    }
    if (type == DT_LNK) {
        // A link is the run's as long as it leads to a plain file; once the run has renamed its target it
        // leads nowhere, and is the run's still.
        struct stat target;
        const int err = m_fileSystem.statAt(m_directoryFd, name.toByteArray(), 0, target);
        if (err == 0 ? !S_ISREG(target.st_mode) : first || err != ENOENT)
            return identity;
        identity.link = true;
    } else if (type != DT_REG) {
        return identity;
    }
    identity.known = true;
    identity.inode = m_byAttributes ? 0 : inode;
    return identity;
}

bool RenameRun::isStill(const FileIdentity &now, const FileIdentity &taken) const
{
    if (now == taken)
        return true;
    // Some FAT drivers (fusefat) stamp a file with the time it was renamed: known by its attributes, a file
    // of the run comes back from a pass with a time of the passes and is the same file still.
    FileIdentity restamped = now;
    restamped.modified = taken.modified;
    return m_byAttributes && m_renamedSince > 0 && now.modified >= m_renamedSince && restamped == taken;
}

int RenameRun::bearerOfMadeName(const MadeNames &made, QByteArrayView name) const
{
    if (!name.startsWith(made.head))
        return -1;
    // More digits than any place's number has cannot be one.
    constexpr qsizetype mostDigits = 18;
    qint64 number = 0;
    qsizetype end = made.head.size();
    for (; end < name.size() && end - made.head.size() < mostDigits && isDigit(name[end]); ++end)
        number = number * 10 + (name[end] - '0');
    const qint64 position = number - made.first;
    if (end == made.head.size() || position < 0 || position >= qint64(made.places))
        return -1;
    const int index = made.order ? (*made.order)[size_t(position)] : int(position);
    const LedgerEntry &entry = m_ledger[size_t(index)];
    return entry.state != NameState::Left && entry.name == name ? index : -1;
}

void RenameRun::checkDirectory(Look look)
{
    const bool record = look == Look::First;
    const bool last = look == Look::Last;
    // After a whole pass nearly every file bears the name the pass made for its place, which says which
    // file it is; only the names left over are looked up by name, once the directory has been read.
    MadeNames made;
    if (look == Look::AfterPass)
        made = {temporaryPrefix, 0, nullptr, m_ledger.size()};
    else if (last)
        made = {m_baseName, m_startNumber, &m_secondPassOrder, m_secondPassOrder.size()};
    const bool byNumber = look == Look::AfterPass || last;
    // Before the first pass the directory gives its entries in the order it gave them for the listing,
    // unless another program changed it meanwhile: each name read is first taken for the next file listed,
    // or for the one after it (a file removed meanwhile).
    const bool inListedOrder = record && !m_listedOrder.empty();
    size_t nextListed = 0;
    // The ledger holds the files sorted, the directory gives them in its own order: fetched some places
    // ahead, a file's entry and then its name are in the cache by the time the directory gives the name.
    // (Here, not in a function of their own: the compiler takes one that only fetches for one with no
    // effect.)
    constexpr size_t entryAhead = 16, nameAhead = 8;
    const auto listedBearer = [&](QByteArrayView name) {
        if (nextListed + entryAhead < m_listedOrder.size())
            __builtin_prefetch(&m_ledger[m_listedOrder[nextListed + entryAhead]]);
        if (nextListed + nameAhead < m_listedOrder.size())
            __builtin_prefetch(m_ledger[m_listedOrder[nextListed + nameAhead]].name.constData());
        for (size_t place = nextListed; place < std::min(nextListed + 2, m_listedOrder.size()); ++place) {
            const int index = int(m_listedOrder[place]);
            if (m_ledger[size_t(index)].name == name) {
                nextListed = place + 1;
                return index;
            }
        }
        return -1;
    };
    const bool guessing = byNumber || inListedOrder;
    QHash<QByteArrayView, int> byName;
    if (!guessing) {
        byName.reserve(qsizetype(m_ledger.size()));
        for (size_t i = 0; i < m_ledger.size(); ++i) {
            if (m_ledger[i].state != NameState::Left)
                byName.insert(m_ledger[i].name, int(i));
        }
    }
    QHash<QByteArrayView, int> byNewName;
    for (auto it = m_unsure.cbegin(); it != m_unsure.cend(); ++it)
        byNewName.insert(it.value(), it.key());

    std::vector<quint8> seen(m_ledger.size(), Seen::Not);
    RunListing listing;
    int arrived = 0;
    // index: the file of the run that bears the name, or -1.
    const auto take = [&](QByteArrayView name, unsigned char type, ino_t inode, int index) {
        if (index >= 0) {
            LedgerEntry &entry = m_ledger[size_t(index)];
            const FileIdentity identity = identify(name, type, inode, record);
            if (record) {
                // Changed while the confirmation was open into what the run never renames.
                entry.identity = identity;
                if (!identity.known)
                    entry.state = NameState::Left;
            } else if (!identity.known && entry.identity.link && type == DT_LNK &&
                       (m_byAttributes || inode == entry.identity.inode)) {
                // The run's link now leads to what the run never renames.
                entry.state = NameState::Left;
            } else if (!identity.known || !isStill(identity, entry.identity)) {
                seen[size_t(index)] = std::max(seen[size_t(index)], quint8(Seen::Changed));
                return;
            }
            if (seen[size_t(index)] == Seen::UnderNewName)
                throw TwoNamesError(entry.name, m_unsure.value(index));
            seen[size_t(index)] = Seen::UnderName;
            if (last)
                listing.names.push_back(entry.name);
            return;
        }
        if (const auto it = byNewName.constFind(name); it != byNewName.cend()) {
            if (isStill(identify(name, type, inode, false), m_ledger[size_t(*it)].identity)) {
                if (seen[size_t(*it)] == Seen::UnderName)
                    throw TwoNamesError(m_ledger[size_t(*it)].name, m_unsure.value(*it));
                seen[size_t(*it)] = Seen::UnderNewName;
                if (last)
                    listing.names.emplace_back(name.data(), name.size());
                return;
            }
        }
        const EntryKind kind = entryKind(m_fileSystem, m_directoryFd, name, type);
        if (kind == EntryKind::PlainFile) {
            ++arrived;
            if (last)
                listing.names.emplace_back(name.data(), name.size());
        } else if (kind == EntryKind::Directory && last) {
            listing.subdirectories.emplace_back(name.data(), name.size());
        }
    };
    struct LeftOver
    {
        QByteArray name;
        unsigned char type;
        ino_t inode;
    };
    std::vector<LeftOver> leftOver;
    // Each look opens the directory anew, as a listing does: some FUSE servers answer a read from the
    // start of a handle that has been read to its end with the end again.
    int lookFd = -1;
    if (const int err = m_fileSystem.reopenDirectory(m_directoryFd, lookFd))
        throw IoError(ioErrorCodeFromErrno(err));
    const auto closeLook = qScopeGuard([&] { m_fileSystem.close(lookFd); });
    const int err =
        m_fileSystem.readDirectory(lookFd, [&](QByteArrayView name, unsigned char type, ino_t inode) {
            if (name.startsWith('.'))
                return;
            if (!guessing) {
                const auto it = byName.constFind(name);
                take(name, type, inode, it != byName.cend() ? *it : -1);
            } else if (const int index = byNumber ? bearerOfMadeName(made, name) : listedBearer(name);
                       index >= 0) {
                take(name, type, inode, index);
            } else {
                leftOver.push_back({name.toByteArray(), type, inode});
            }
        });
    if (err)
        throw IoError(ioErrorCodeFromErrno(err));
    if (!leftOver.empty()) {
        // A name left over can only be that of a file not seen yet.
        for (size_t i = 0; i < m_ledger.size(); ++i) {
            if (m_ledger[i].state != NameState::Left && seen[i] == Seen::Not)
                byName.insert(m_ledger[i].name, int(i));
        }
        for (const LeftOver &entry : leftOver) {
            const auto it = byName.constFind(entry.name);
            take(entry.name, entry.type, entry.inode, it != byName.cend() ? *it : -1);
        }
    }

    const int pass = m_pass.load(std::memory_order_relaxed);
    // Every file found gone is marked before the stop, which then says truly where each one stands.
    std::optional<LostFileError> lost;
    for (size_t i = 0; i < m_ledger.size(); ++i) {
        LedgerEntry &entry = m_ledger[i];
        if (entry.state == NameState::Left)
            continue;
        if (record) {
            // Removed or renamed by someone else while the confirmation was open.
            if (seen[i] == Seen::Not)
                entry.state = NameState::Left;
            continue;
        }
        if (seen[i] == Seen::UnderNewName) {
            // Done after all, whatever the medium answered.
            const QByteArray oldName = std::exchange(entry.name, m_unsure.value(int(i)));
            entry.state = pass == 1 ? NameState::Temporary : NameState::Final;
            for (RenameFailure &failure : m_failures) {
                if (failure.pass == pass && failure.name == oldName)
                    failure.error = 0;
            }
        } else if (seen[i] != Seen::UnderName) {
            const QByteArray name = entry.name;
            const auto failure =
                std::find_if(m_failures.begin(), m_failures.end(),
                             [&](const RenameFailure &f) { return f.pass == pass && f.name == name; });
            entry.state = NameState::Lost;
            if (!lost)
                lost.emplace(name, failure != m_failures.end() ? failure->error : 0,
                             seen[i] == Seen::Changed);
        }
    }
    if (lost)
        throw *lost;
    m_unsure.clear();
    // Not in the middle of a pass, which holds on to its failures by place.
    if (look != Look::AfterFailure)
        std::erase_if(m_failures, [](const RenameFailure &failure) { return failure.error == 0; });
    m_arrived = arrived;
    if (last) {
        listing.readOrder = sortSequenceNames(listing.names, m_baseName);
        sortNames(listing.subdirectories);
        m_listing = std::move(listing);
    }
}

} // namespace zorvel
