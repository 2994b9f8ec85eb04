// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filelist.h"
#include "filesystem.h"

#include <string>

namespace zorvel::bench {

// The system's file calls, with the time spent in the directory syncs added up.
class SyncTimingFileSystem : public FileSystem
{
public:
    int sync(int fd) override;

    double syncSeconds() const { return m_syncSeconds; }
    void resetSyncSeconds() { m_syncSeconds = 0; }

private:
    double m_syncSeconds = 0;
};

// The core's run as the dialog makes it, on a file list of its own and without widgets: the directory
// chosen, then both passes with their re-reads.
class CoreRun
{
public:
    // The parking directory is listed between runs, so that every run chooses its directory afresh.
    explicit CoreRun(const std::string &parking);

    void run(const std::string &directory);
    void park();

    // Spent in the directory syncs during the last run.
    double syncSeconds() const { return m_fileSystem.syncSeconds(); }

private:
    std::string m_parking;
    SyncTimingFileSystem m_fileSystem;
    FileList m_list;
};

} // namespace zorvel::bench
