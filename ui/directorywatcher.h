// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>

class QSocketNotifier;

namespace zorvel {

class FileList;

// Keeps a file list true to its directory while the window showing it is idle: names that appear in the
// directory, go or change have the list read again, once for a whole burst (a camera writing hundreds of
// files), and not while the window is busy. A re-read that fails keeps the old list without a word; the
// error is shown when the user next acts on the directory.
//
// Watches with inotify directly rather than through QFileSystemWatcher, which takes paths as text (a
// name that is not UTF-8 would not be found) and, where inotify cannot be had, falls back to listing
// the directory every second.
class DirectoryWatcher : public QObject
{
    Q_OBJECT

public:
    // The list is read again only when idle says so; changes seen meanwhile wait for it.
    DirectoryWatcher(FileList &list, std::function<bool()> idle, QObject *parent = nullptr);
    ~DirectoryWatcher() override;

    // Milliseconds from a change to the re-read it leads to, at least.
    static constexpr int shortestPause = 300;

private:
    void watch(const QByteArray &directory);
    void unwatch();
    void takeEvents();
    void rereadWhenIdle();

    FileList &m_list;
    std::function<bool()> m_idle;
    int m_inotify = -1;
    int m_watch = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_pause;
    bool m_changed = false;
    // Not watched while the window was busy: whatever happened meanwhile is read once it is idle.
    bool m_suspended = false;
};

} // namespace zorvel
