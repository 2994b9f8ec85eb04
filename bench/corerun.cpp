// SPDX-License-Identifier: GPL-3.0-or-later
#include "corerun.h"

#include "clock.h"
#include "listingwait.h"
#include "renamerun.h"

#include <stdexcept>
#include <unistd.h>

namespace zorvel::bench {

int SyncTimingFileSystem::sync(int fd)
{
    const double start = now();
    const int err = FileSystem::sync(fd);
    m_syncSeconds += now() - start;
    return err;
}

namespace {

// The list lists the current directory when it is made: the parking directory, not wherever we are.
FileSystem &enter(const std::string &directory, FileSystem &fileSystem)
{
    if (::chdir(directory.c_str()) != 0)
        throw std::runtime_error("cannot enter " + directory);
    return fileSystem;
}

} // namespace

CoreRun::CoreRun(const std::string &parking) : m_parking(parking), m_list(enter(parking, m_fileSystem))
{
    waitForListing(m_list);
}

void CoreRun::run(const std::string &directory)
{
    m_fileSystem.resetSyncSeconds();
    listNow(m_list, QByteArray::fromStdString(directory));
    // The run as the start button makes it and the dialog performs it, without the thread: the dialog's
    // looks at its progress cost the run nothing.
    RenameRun run(m_list, QByteArrayLiteral("FaileName_"), 0);
    run.perform();
    m_list.showListing(run.takeListing());
}

void CoreRun::park()
{
    listNow(m_list, QByteArray::fromStdString(m_parking));
}

} // namespace zorvel::bench
