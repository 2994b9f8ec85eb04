// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory.h"

#include "Zorvel100.h"
#include "childprocess.h"
#include "filelist.h"
#include "filesystem.h"
#include "listingwait.h"
#include "programwindows.h"
#include "residentmemory.h"
#include "shownwindow.h"

#include <QApplication>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace zorvel::bench {

namespace {

void print(long before, long after, int count)
{
    // residentGrowth() parses this line with a matching format, so the two must change together.
    std::printf("%ld %d\n", after - before, count);
}

struct Growth
{
    // A double, so that the divisions in residentMemory() keep their fractions.
    double bytes;
    int count;
};

// Runs one measurement in a fresh child and parses its line. A count of zero is refused as well as
// unreadable output, because residentMemory() divides by the count.
Growth residentGrowth(const std::string &self, bool window, const std::string &directory,
                      const std::string &parking)
{
    const std::string printed =
        programOutput({self, "--memory-child", window ? "window" : "core", directory, parking});
    Growth growth{};
    if (std::sscanf(printed.c_str(), "%lf %d", &growth.bytes, &growth.count) != 2 || growth.count <= 0)
        throw std::runtime_error("the memory child printed " + printed);
    return growth;
}

} // namespace

int memoryChild(int argc, char **argv, bool window, const std::string &directory, const std::string &parking)
{
    // Comes before the list or window exists, since their first listing is of the current
    // directory. From here on a relative directory would be resolved from parking.
    if (::chdir(parking.c_str()) != 0)
        return 1;
    const QByteArray path = QByteArray::fromStdString(directory);
    if (!window) {
        QCoreApplication app(argc, argv);
        FileList list(zorvel::FileSystem::system());
        waitForListing(list);
        const long before = residentBytes();
        listNow(list, path);
        print(before, residentBytes(), list.count());
        return 0;
    }
    QApplication app(argc, argv);
    ProgramWindows windows;
    TForm1 &form = windows.form();
    if (!showListed(form))
        return 1;
    // Read only after the first listing has finished, so what the window took to start is already
    // in the baseline.
    const long before = residentBytes();
    form.DirectoryListBox1->setDirectory(path);
    waitForListing(form.FileListBox1->fileList());
    QCoreApplication::processEvents();
    print(before, residentBytes(), form.FileListBox1->fileList().count());
    return 0;
}

ResidentMemory residentMemory(const std::string &self, bool window, const std::string &large,
                              const std::string &small, const std::string &parking)
{
    const Growth all = residentGrowth(self, window, large, parking);
    const Growth few = residentGrowth(self, window, small, parking);
    // Keeps the divisor below above zero.
    if (all.count <= few.count)
        throw std::runtime_error("the large directory lists no more entries than the small one");
    // With 3,000,000 bytes for 10,000 entries and 480,000 for 1,000, the marginal cost is
    // 2,520,000 / 9,000 = 280 bytes. The large directory alone gives 300 per entry, and 3,000,000
    // - 280 * 10,000 leaves 200,000 fixed.
    const double marginal = (all.bytes - few.bytes) / (all.count - few.count);
    return {all.bytes / all.count, marginal, all.bytes - marginal * all.count};
}

} // namespace zorvel::bench
