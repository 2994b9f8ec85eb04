// SPDX-License-Identifier: GPL-3.0-or-later
#include "directorywatcher.h"

#include "filelist.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <sys/inotify.h>
#include <unistd.h>

namespace zorvel {

namespace {

// What changes the names a listing finds; not the files' contents or attributes.
constexpr uint32_t namesChange =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The watched directory itself gone, or no longer watched.
constexpr uint32_t selfGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

// In the parent: a name that goes, or the parent itself.
constexpr uint32_t nameGoes = IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// A long re-read is followed by a longer pause, so that a directory that keeps changing takes no more
// than a fifth of the window's time however many names it holds.
constexpr int rereadPauseFactor = 4;

} // namespace

DirectoryWatcher::DirectoryWatcher(FileList &list, QObject *parent) : QObject(parent), m_list(list)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(shortestPause);
    connect(&m_pause, &QTimer::timeout, this, &DirectoryWatcher::reread);
    // A read started now, whoever asked for it, takes in every change seen so far.
    connect(&m_list, &FileList::readingChanged, this, [this] {
        if (m_list.isReading())
            m_changed = false;
    });
    connect(&m_list, &FileList::directoryChanged, this, &DirectoryWatcher::watch);

    // Without inotify the list simply does not follow the directory.
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0)
        return;
    m_notifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DirectoryWatcher::takeEvents);
    watch(m_list.directory());
}

DirectoryWatcher::~DirectoryWatcher()
{
    if (m_inotify >= 0)
        ::close(m_inotify);
}

void DirectoryWatcher::setBusy(bool busy)
{
    m_busy = busy;
    if (!busy && (m_changed || m_suspended) && !m_pause.isActive())
        m_pause.start();
}

void DirectoryWatcher::watch(const QByteArray &directory)
{
    if (m_inotify < 0)
        return;
    unwatch();
    m_suspended = false;
    // Reached through the list's descriptor, the parent by its "..": a path would be looked up again, and
    // a medium that does not answer would hold the window at the lookup. Until the list has a directory
    // open (its first listing going) there is nothing to watch.
    const int fd = m_list.directoryDescriptor();
    if (directory.isEmpty() || fd < 0)
        return;
    const QByteArray held = "/proc/self/fd/" + QByteArray::number(fd);
    m_watch = inotify_add_watch(m_inotify, held.constData(), namesChange);
    const qsizetype slash = directory.lastIndexOf('/');
    if (directory == "/" || slash < 0)
        return;
    m_name = directory.mid(slash + 1);
    m_parentWatch = inotify_add_watch(m_inotify, (held + "/..").constData(), nameGoes);
}

void DirectoryWatcher::unwatch()
{
    for (int *watch : {&m_watch, &m_parentWatch}) {
        if (*watch >= 0)
            inotify_rm_watch(m_inotify, *watch);
        *watch = -1;
    }
}

void DirectoryWatcher::takeEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    bool changed = false;
    bool mayBeGone = false;
    ssize_t length;
    while ((length = ::read(m_inotify, buffer, sizeof buffer)) > 0) {
        for (const char *at = buffer; at < buffer + length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            // Events of a directory no longer watched may still be queued; an overflow may hide any change.
            if (event->wd == m_watch || (event->mask & IN_Q_OVERFLOW)) {
                changed = true;
                mayBeGone = mayBeGone || (event->mask & (selfGone | IN_Q_OVERFLOW));
            } else if (event->wd == m_parentWatch) {
                mayBeGone = mayBeGone || (event->mask & selfGone) ||
                            ((event->mask & IN_ISDIR) && event->len > 0 &&
                             m_name == static_cast<const char *>(event->name));
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    if (!changed && !mayBeGone)
        return;
    // A read going is not overtaken: if the directory went meanwhile, the re-read after it fails and
    // leaves it then.
    if (mayBeGone && !m_busy && !m_list.isReading())
        leaveIfGone();
    // Where it stays, the re-read takes in the change.
    m_changed = true;
    // Until the re-read, further events would tell nothing new: the directory goes unwatched, so that one
    // that never stops changing (another program making and removing a file in a loop, a run's own
    // renames) costs nothing between re-reads. The re-read watches it again before it reads.
    unwatch();
    m_suspended = true;
    if (!m_busy && !m_pause.isActive())
        m_pause.start();
}

void DirectoryWatcher::reread()
{
    // setBusy(false) starts the pause again.
    if (m_busy || (!m_changed && !m_suspended))
        return;
    // A read going already (a change of directory, the start button's) is not overtaken: its end is
    // waited for, and this one comes after it.
    if (m_list.isReading()) {
        m_pause.start();
        return;
    }
    if (m_suspended)
        watch(m_list.directory());
    QElapsedTimer reading;
    reading.start();
    // Gone while busy, it is left once the re-read has failed; otherwise the old list stays, and the start
    // button and the directory list read again and show the error.
    m_list.reread([watcher = QPointer(this), reading](const IoError *error) {
        if (!watcher)
            return;
        watcher->m_pause.setInterval(std::max(qint64(shortestPause), rereadPauseFactor * reading.elapsed()));
        if (error)
            watcher->leaveIfGone();
    });
}

void DirectoryWatcher::leaveIfGone()
{
    const QByteArray gone = m_list.directory();
    m_list.leaveIfGone([watcher = QPointer(this), gone](bool left) {
        if (watcher && left)
            Q_EMIT watcher->directoryGone(gone);
    });
}

} // namespace zorvel
