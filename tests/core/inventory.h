// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fixture.h"
#include "sequencename.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QtGlobal>
#include <algorithm>

// What a directory holds, file by file, so that a run can be shown to have lost, doubled or replaced nothing.
namespace inventory {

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

// The regular files of the directory, name to digest.
inline QHash<QByteArray, QByteArray> digestsByName(const QByteArray &dir)
{
    QHash<QByteArray, QByteArray> digests;
    for (const QByteArray &name : fixture::entries(dir)) {
        struct stat st;
        if (::lstat((dir + '/' + name).constData(), &st) == 0 && S_ISREG(st.st_mode))
            digests.insert(name, digest(fixture::contents(dir, name)));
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
    const QByteArray ext = zorvel::extensionOf(oldName).toByteArray();
    return name == oldName || isSequenceName(name, zorvel::temporaryPrefix, ext) ||
           isSequenceName(name, baseName, ext);
}

} // namespace inventory
