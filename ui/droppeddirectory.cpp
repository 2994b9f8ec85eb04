// SPDX-License-Identifier: GPL-3.0-or-later
#include "droppeddirectory.h"

#include <QMimeData>
#include <QSysInfo>
#include <QUrl>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace zorvel {

QByteArray droppedDirectory(const QMimeData *data)
{
    // The list's own bytes: QMimeData::urls() decodes the paths as UTF-8, which would change a name that
    // is not, such as a Shift-JIS one from an old medium.
    QByteArrayList items;
    for (const QByteArray &line : data->data(u"text/uri-list"_s).split('\n')) {
        const QByteArray item = line.trimmed();
        if (!item.isEmpty() && !item.startsWith('#'))
            items << item;
    }
    if (items.size() != 1)
        return {};
    const QUrl url = QUrl::fromEncoded(items.first(), QUrl::StrictMode);
    // file:///path, or with this machine named; another host's path is not here.
    const QString host = url.host();
    if (!url.isValid() || !url.isLocalFile() || url.hasQuery() || url.hasFragment() ||
        !(host.isEmpty() || host == u"localhost"_s || host == QSysInfo::machineHostName()))
        return {};
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    struct stat st;
    if (!path.startsWith('/') || path.contains('\0') || ::stat(path.constData(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
        return {};
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

} // namespace zorvel
