// SPDX-License-Identifier: GPL-3.0-or-later
#include "flood.h"

#include "Zorvel100.h"
#include "childprocess.h"
#include "clock.h"
#include "filelistbox.h"
#include "listingwait.h"
#include "programwindows.h"
#include "residentmemory.h"
#include "shownwindow.h"
#include "testdirectory.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace zorvel::bench {

namespace {

// Floods a directory with changes while a child process shows it in the main window, and brings
// the child's figures back through its standard output. floodCost makes the files and starts this
// same program, which ends up in floodChild. The child's first line sets off the flood through the
// programOutput callback, and its second line carries six numbers for floodCost to parse, so the
// two formats must change together.
double processorSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Distinct names of the length, the number first, so that names differ early and are compared whole.
void createNamedFiles(const std::string &directory, int count, int nameBytes)
{
    removeTestDirectory(directory);
    makeDirectory(directory);
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        throw std::runtime_error("cannot open " + directory);
    for (int i = 0; i < count; ++i) {
        std::string name = "flood_" + std::to_string(i) + "_";
        // With nameBytes 14 file 7 becomes flood_7_xx.jpg: 10 bytes of stem and 4 of extension.
        // The stem must hold the whole number, or cut names would repeat and O_EXCL would refuse
        // them.
        name.resize(size_t(nameBytes) - 4, 'x');
        name += ".jpg";
        const int fd = ::openat(dirFd, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot make " + name);
        ::close(fd);
    }
    ::close(dirFd);
}

} // namespace

int floodChild(int argc, char **argv, const std::string &directory, int seconds)
{
    // A return of 1 reaches the parent as an exception, because programOutput demands an exit with
    // 0.
    if (::chdir(directory.c_str()) != 0)
        return 1;
    QApplication app(argc, argv);
    ProgramWindows windows;
    TForm1 &form = windows.form();
    if (!showListed(form))
        return 1;
    FileList &list = form.FileListBox1->fileList();
    const int names = list.count();
    const double listed = double(residentBytes());
    const double peakBefore = double(peakResidentBytes());
    int rereads = 0;
    // Connected after the first listing has been counted, so that only later resets add to
    // rereads.
    QObject::connect(&list, &FileList::modelReset, [&] { ++rereads; });
    // This line is the parent's signal to begin, so it has to leave before the measured time
    // starts.
    std::printf("listed\n");
    std::fflush(stdout);
    const double startProcessor = processorSeconds(), start = now();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    // Two threads busy throughout would give 2, not 1, since the processor time sums all threads.
    const double share = (processorSeconds() - startProcessor) / (now() - start);
    std::printf("%d %.0f %.0f %.0f %.4f %d\n", names, listed, peakBefore, double(peakResidentBytes()), share,
                rereads);
    return 0;
}

FloodCost floodCost(const std::string &self, const std::string &directory, int count, int nameBytes,
                    int seconds)
{
    createNamedFiles(directory, count, nameBytes);
    long changes = 0;
    const std::string printed =
        programOutput({self, "--flood-child", directory, std::to_string(seconds)}, [&] {
            const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // The parent counts its seconds from the moment it sees the child's line, the child
            // from just after printing it, so the two spans nearly coincide.
            const double end = now() + seconds;
            while (now() < end) {
                const int fd = ::openat(dirFd, "flooding.tmp", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (fd >= 0)
                    ::close(fd);
                ::unlinkat(dirFd, "flooding.tmp", 0);
                ++changes;
            }
            ::close(dirFd);
        });
    removeTestDirectory(directory);
    FloodCost cost;
    cost.changes = changes;
    // Skips the line that set off the flood. Without any newline npos + 1 wraps to 0 and the parse
    // starts at the beginning.
    const size_t results = printed.find('\n') + 1;
    if (std::sscanf(printed.c_str() + results, "%d %lf %lf %lf %lf %d", &cost.names, &cost.listedBytes,
                    &cost.peakBefore, &cost.peakAfter, &cost.processorShare, &cost.rereads) != 6)
        throw std::runtime_error("the flood child printed " + printed);
    // Memory figures for another number of names would not belong to this case.
    if (cost.names != count)
        throw std::runtime_error("the flood child listed " + std::to_string(cost.names) + " files");
    return cost;
}

} // namespace zorvel::bench
