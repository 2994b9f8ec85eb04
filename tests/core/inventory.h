#pragma once

#include "fixture.h"
#include "sequencename.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>

// What a directory holds, file by file, so that a run can be shown to have lost, doubled or replaced nothing.
namespace inventory {

// A directory of its own under the temporary directory, removed with all it holds through byte paths (a
// QTemporaryDir leaves names that are not UTF-8 behind).
class ScratchDir
{
public:
    ScratchDir()
    {
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/zorvel-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchDir()
    {
        if (!m_path.isEmpty())
            ::nftw(m_path.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    const QByteArray &path() const { return m_path; }

private:
    static int removeEntry(const char *path, const struct stat *, int, struct FTW *)
    {
        ::remove(path);
        return 0;
    }

    QByteArray m_path;
};

// Regular files by the digest of their contents (every fixture file gets contents of its own).
using Files = QHash<QByteArray, QByteArray>;

inline QByteArray digest(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

// Contents that tell the files apart: the file's own name and its index.
inline QByteArray uniqueContents(const QByteArray &name, int index)
{
    return name + '\n' + QByteArray::number(index) + '\n';
}

// Plain POSIX calls on byte paths: a name that is not UTF-8 does not survive a trip through QString.
inline bool write(const QByteArray &dir, const QByteArray &name, const QByteArray &data)
{
    const int fd = ::open((dir + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, data.constData(), size_t(data.size())) == data.size();
    return ::close(fd) == 0 && written;
}

// Null when the file cannot be read.
inline QByteArray contents(const QByteArray &dir, const QByteArray &name)
{
    const int fd = ::open((dir + '/' + name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray data("");
    char buffer[4096];
    ssize_t length;
    while ((length = ::read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, length);
    ::close(fd);
    return length < 0 ? QByteArray() : data;
}

// The regular files of the directory, name to digest.
inline QHash<QByteArray, QByteArray> digestsByName(const QByteArray &dir)
{
    QHash<QByteArray, QByteArray> digests;
    for (const QByteArray &name : fixture::entries(dir)) {
        struct stat st;
        if (::lstat((dir + '/' + name).constData(), &st) == 0 && S_ISREG(st.st_mode))
            digests.insert(name, digest(contents(dir, name)));
    }
    return digests;
}

// The regular files of the directory, digest to name. A digest met twice lands in doubled.
inline Files regularFiles(const QByteArray &dir, QByteArrayList *doubled = nullptr)
{
    Files files;
    const QHash<QByteArray, QByteArray> digests = digestsByName(dir);
    for (auto it = digests.cbegin(); it != digests.cend(); ++it) {
        if (files.contains(it.value()) && doubled)
            doubled->append(it.key());
        files.insert(it.value(), it.key());
    }
    return files;
}

// head + a sequence text (four digits at least, no sign) + tail.
inline bool isSequenceName(const QByteArray &name, const QByteArray &head, const QByteArray &tail)
{
    if (!name.startsWith(head) || !name.endsWith(tail) || name.size() < head.size() + tail.size() + 4)
        return false;
    const QByteArray digits = name.mid(head.size(), name.size() - head.size() - tail.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A file may stand under its old name, a temporary name or a final name of a run with baseName, and no other.
inline bool isRunName(const QByteArray &name, const QByteArray &oldName, const QByteArray &baseName)
{
    const QByteArray ext = zorvel::extension(oldName);
    return name == oldName || isSequenceName(name, zorvel::temporaryPrefix, ext) ||
           isSequenceName(name, baseName, ext);
}

} // namespace inventory
