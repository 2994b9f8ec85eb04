// SPDX-License-Identifier: GPL-3.0-or-later
#include "listingreader.h"

#include "filesystem.h"

#include <QThread>
#include <atomic>
#include <csignal>
#include <optional>
#include <sched.h>

namespace zorvel {

namespace {

std::atomic<int> going{0};

} // namespace

struct ListingReader::Job
{
    Read read;
    Ended ended;
    DirectoryListing listing;
    std::optional<IoError> error;
};

ListingReader::ListingReader(FileSystem &fileSystem, QObject *parent)
    : QObject(parent), m_fileSystem(fileSystem)
{
}

// A read still going (a medium that never answers) cannot be waited for: its thread is left to end on its
// own, when its medium answers or the program ends.
ListingReader::~ListingReader() = default;

void ListingReader::start(Read read, Ended ended)
{
    auto job = std::make_shared<Job>(Job{std::move(read), std::move(ended), {}, {}});
    ++going;
    QThread *thread = QThread::create([job] {
        // A signal sent to the program goes to a thread that can take it now, never to one waiting on a
        // medium that does not answer.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        // Where the kernel will not give the thread a current directory of its own, reads share the
        // program's; they then only disturb one another when one has been overtaken.
        ::unshare(CLONE_FS);
        try {
            job->listing = job->read();
        } catch (const IoError &e) {
            job->error = e;
        }
    });
    // Emitted on the read's thread: the listing comes to this one through the event loop.
    connect(thread, &QThread::finished, this, [this, job] { take(job); });
    // Also for a reader no longer there; counted until then, so that a listing on its way counts too.
    connect(thread, &QThread::finished, thread, [] { --going; });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_current = job;
    m_since.start();
    thread->start();
    Q_EMIT readingChanged();
}

int ListingReader::readsGoing()
{
    return going.load();
}

void ListingReader::take(const std::shared_ptr<Job> &job)
{
    if (job != m_current) {
        if (job->listing.fd >= 0)
            m_fileSystem.close(job->listing.fd);
        return;
    }
    m_current.reset();
    const Ended ended = std::move(job->ended);
    ended(std::move(job->listing), job->error ? &*job->error : nullptr);
    // The end of the read may have started another.
    if (!isReading())
        Q_EMIT readingChanged();
}

} // namespace zorvel
