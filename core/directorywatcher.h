// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace zorvel {

class FileList;

// Keeps a file list true to its directory while no run holds it: names that appear in the directory, go
// or change have the list read again, once for a whole burst (a camera writing hundreds of files), and
// not while busy. The directory itself deleted or moved away has the list leave for the nearest directory
// above it, at once, and says so. Any other re-read that fails keeps the old list without a word; the
// error is shown when the user next acts on the directory.
//
// Watches with inotify directly rather than through QFileSystemWatcher, which takes paths as text (a
// name that is not UTF-8 would not be found) and, where inotify cannot be had, falls back to listing
// the directory every second.
class DirectoryWatcher : public QObject
{
    Q_OBJECT

public:
    explicit DirectoryWatcher(FileList &list, QObject *parent = nullptr);
    ~DirectoryWatcher() override;

    // While busy the list is not read again; what changed meanwhile is read once it is no longer busy.
    void setBusy(bool busy);

Q_SIGNALS:
    // The listed directory, at this path, was deleted or moved away; the list shows another now.
    void directoryGone(const QByteArray &gone);

public:
    // Milliseconds from a change to the re-read it leads to, at least.
    static constexpr int shortestPause = 300;

private:
    void watch(const QByteArray &directory);
    void unwatch();
    void takeEvents();
    void reread();
    // Leaves the listed directory if it has left its path, as a read of the list's.
    void leaveIfGone();

    FileList &m_list;
    bool m_busy = false;
    int m_inotify = -1;
    int m_watch = -1;
    // The parent, for the listed directory's name deleted or moved away: a deleted directory tells of it
    // itself only once nobody holds it open, and the list holds it.
    int m_parentWatch = -1;
    QByteArray m_name;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_pause;
    bool m_changed = false;
    // The directory went unwatched for a busy spell.
    bool m_suspended = false;
};

} // namespace zorvel
