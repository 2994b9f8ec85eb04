// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the rename run against the plainest program that does the same work and against perl rename,
// plus listing, start-up and memory; see the README's performance section for what the figures mean.

#include "clock.h"
#include "comparison.h"
#include "corerun.h"
#include "filelist.h"
#include "flood.h"
#include "guirun.h"
#include "limit.h"
#include "listingwait.h"
#include "memory.h"
#include "namecollation.h"
#include "oneprocessor.h"
#include "perlrename.h"
#include "startup.h"
#include "statistics.h"
#include "testdirectory.h"
#include "verification.h"
#include "xserver.h"

#include <QApplication>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace zorvel;
using namespace zorvel::bench;

namespace {

// Runs the benchmark from the command line: makes a scratch root on tmpfs and one on the disk,
// lets Bench print its tables, and then tries to remove both roots even if the run threw. Before
// that, main looks for a child mode in argv, because some measurements start this same program
// again in a process of its own. Bench keeps one CoreRun and one GuiRun for all its rename runs.
// The contenders' callbacks drive them and leave side figures in member vectors, which renameRuns
// empties before each case and reads after it.
const std::string baseName = "FaileName_";

// What the command line asked for. Of the switches that pick a single table, Bench::run tries
// listingOnly first, then floodOnly, then startupOnly, and the first one set wins; renamesOnly
// matters only when none of them is.
struct Options
{
    // Shrinks the cases and repetitions. Sizes and a repetition count given explicitly win over
    // it.
    bool smoke = false;
    // Left empty, it becomes the bench-data directory beside the program, filled in by main.
    std::string disk;
    // Used by the rename runs alone; listings and start-ups have fixed counts that only smoke
    // lowers.
    int repetitions = 0;           // 0: by the size
    std::vector<int> sizes;        // empty: the usual ones
    bool tmpfsOnly = false;        // for profiling one case
    bool renamesOnly = false;      // no listing, memory or start-up figures
    bool listingOnly = false;      // no rename runs or start-up figures
    bool floodOnly = false;        // the watcher under a flood alone
    bool startupOnly = false;      // the start-up figures alone
    std::vector<int> listingSizes; // empty: 100,000 and 1,000,000 names
    bool anyProcessor = false;     // the rename runs wherever the scheduler puts their threads
};

// The label is more than text: renameRuns compares it to skip the disk under tmpfsOnly and to
// choose the number of repetitions.
struct FileSystemUnderTest
{
    std::string label;
    std::string root;
};

// One line of the closing summary, for one file system and one size. The values are medians of
// ratios taken repetition by repetition, not ratios of medians; 1.0 in core, gui, perl or again
// means as long as the limit.
struct RatioLine
{
    std::string fs;
    int count;
    double core, gui, perl;
    double guiRenameOverPerlRename; // the gui run's time over 2N against perl's over N
    double again;                   // the limit against itself: how far the machine moves a ratio
};

// The path is absolute, which matters because CoreRun and GuiRun change the current directory
// before the children are started with it.
std::string selfPath()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        throw std::runtime_error("cannot find this program");
    // readlink writes no terminating null, so the string takes its length from the result.
    return std::string(path, size_t(length));
}

// On this shared machine one repetition's ratio moves by a tenth either way (the processor runs slower or
// faster from one run to the next), so the median needs many. Fewer on the disk, where a repetition of
// 100,000 files takes 45 s with its set-up (15 s on tmpfs).
int repetitionsFor(bool onDisk, const Options &options)
{
    // A count from the command line wins over smoke, and smoke over the file system's default.
    if (options.repetitions > 0)
        return options.repetitions;
    if (options.smoke)
        return 1;
    return onDisk ? 11 : 21;
}

std::string ratioText(const Summary &ratio)
{
    char text[64];
    std::snprintf(text, sizeof text, "%6.3f [%.3f, %.3f]", ratio.median, ratio.min, ratio.max);
    return text;
}

// The median share the parts take of their wholes, repetition by repetition.
std::string shareText(const std::vector<double> &parts, const std::vector<double> &wholes, const char *of)
{
    std::vector<double> shares;
    // Entry r of both vectors must come from the same run, or the share would compare different
    // runs. The loop stops at the shorter vector.
    for (size_t r = 0; r < parts.size() && r < wholes.size(); ++r)
        shares.push_back(parts[r] / wholes[r]);
    char text[64];
    std::snprintf(text, sizeof text, "%5.1f %% %s", summarize(shares).median * 100, of);
    return text;
}

// Takes its summaries in seconds and prints milliseconds. Rows without processor times of their
// own leave the last two at their defaults.
void printRow(const std::string &fs, int count, const std::string &what, const Summary &seconds,
              const std::string &note, const Summary &user = {}, const Summary &system = {})
{
    std::printf("%-6s %7d  %-7s %9.2f %9.2f %9.2f  %8.2f %8.2f   %s\n", fs.c_str(), count, what.c_str(),
                seconds.median * 1e3, seconds.min * 1e3, seconds.max * 1e3, user.median * 1e3,
                system.median * 1e3, note.c_str());
}

// Holds what the tables share: the options, the two roots, the parking directory and the
// long-lived core and window runs. The windows need the QApplication to exist first, and the
// scratch roots must have been made by the caller.
class Bench
{
public:
    // Members are initialized in the order of their declaration, and the order counts: m_parking
    // must be set before the comma expression makes that directory, and the directory must exist
    // before m_core and then m_gui enter it.
    Bench(const Options &options, const std::string &tmpfsRoot, const std::string &diskRoot)
        : m_options(options), m_self(selfPath()), m_fileSystems{{"tmpfs", tmpfsRoot}, {"disk", diskRoot}},
          m_parking(tmpfsRoot + "/park"), m_core((makeDirectory(m_parking), m_parking)), m_gui(m_parking)
    {
    }

    void run()
    {
        // Sizes from the command line replace the usual ones altogether, also under smoke.
        const std::vector<int> sizes = !m_options.sizes.empty() ? m_options.sizes
                                       : m_options.smoke        ? std::vector<int>{100}
                                                                : std::vector<int>{1000, 10000, 100000};
        if (m_options.listingOnly) {
            listings();
            return;
        }
        if (m_options.floodOnly) {
            floods();
            return;
        }
        if (m_options.startupOnly) {
            startup();
            return;
        }
        renameRuns(sizes);
        if (!m_options.renamesOnly) {
            listings();
            startup();
            floods();
        }
        // Repeats the medians gathered by renameRuns after all the tables, one line for each file
        // system and size.
        for (const RatioLine &line : m_ratioLines)
            std::printf("%s N=%d core/limit=%.3f gui/limit=%.3f perl/limit=%.3f "
                        "gui-per-rename/perl-per-rename=%.3f again/limit=%.3f\n",
                        line.fs.c_str(), line.count, line.core, line.gui, line.perl,
                        line.guiRenameOverPerlRename, line.again);
    }

private:
    void renameRuns(const std::vector<int> &sizes)
    {
        // Not for the start-ups and the flood, whose windows read the directory on a thread while they
        // build or idle, as they do on any machine of more than one processor.
        std::optional<OneProcessor> held;
        // The optional lives to the end of this method, so it is gone before run goes on to the
        // other tables.
        if (!m_options.anyProcessor)
            held.emplace();
        if (!m_options.smoke) {
            // The first runs of a process pay for fonts, caches and page faults that later ones do not.
            compareAlternating(contenders(testFileNames(1000)), testFileNames(1000),
                               m_fileSystems[0].root + "/run", 1);
        }
        std::printf(
            "Rename runs, ms: wall time (median, min, max of the repetitions), processor time (median, user "
            "and system, all threads and children); wall time over the mean of the limit's runs just before "
            "and after it (median [min, max])\n");
        if (held && held->processor() >= 0)
            std::printf("(all on processor %d, with every thread and process they start)\n",
                        held->processor());
        else if (held)
            std::printf("(not held to one processor: %s)\n", std::strerror(held->failure()));
        std::printf("%-6s %7s  %-7s %9s %9s %9s  %8s %8s   %s\n", "fs", "N", "run", "median", "min", "max",
                    "user", "sys", "/limit");
        for (const FileSystemUnderTest &fs : m_fileSystems) {
            if (m_options.tmpfsOnly && fs.label != "tmpfs")
                continue;
            for (const int count : sizes) {
                const std::vector<std::string> names = testFileNames(count);
                // The warm-up and the case before have pushed samples here too. If they stayed,
                // entry r would no longer belong to run r of the wall times it is divided by.
                m_syncSeconds.clear();
                m_renameSeconds.clear();
                m_listingSeconds.clear();
                const std::vector<Contender> all = contenders(names);
                const Comparison timings = compareAlternating(all, names, fs.root + "/run",
                                                              repetitionsFor(fs.label == "disk", m_options));
                // One place for each contender in the order contenders returns them: limit 0, core
                // 1, gui 2, perl 3, again 4. The fixed indexes below rest on that order, so a
                // contender added or moved changes them too.
                Summary ratios[5];
                for (size_t c = 0; c < all.size(); ++c) {
                    // For the limit itself the ratios are empty, as nothing is recorded around it;
                    // its row shows no ratio.
                    ratios[c] = summarize(pairRatios(timings, c));
                    printRow(fs.label, count, all[c].name, summarize(timings.wall[c]),
                             c > 0 ? ratioText(ratios[c]) : "", summarize(timings.user[c]),
                             summarize(timings.system[c]));
                }
                // The limit runs before and after every other contender, so this row and the next
                // have more samples than there are repetitions: 21 repetitions with 4 others give
                // 1 + 21 * 4 = 85.
                printRow(fs.label, count, "renames", summarize(m_renameSeconds),
                         shareText(m_renameSeconds, timings.wall[0], "of the limit"));
                printRow(fs.label, count, "listing", summarize(m_listingSeconds),
                         shareText(m_listingSeconds, timings.wall[0], "of the limit"));
                // Only the core contender records syncs, so the share is of its wall times, index
                // 1.
                printRow(fs.label, count, "fsync", summarize(m_syncSeconds),
                         shareText(m_syncSeconds, timings.wall[1], "of the core run"));
                // The gui run renames each file twice and the perl run once, so the gui's time is
                // halved: 300 ms against 100 ms gives 300 / 2 / 100 = 1.5. N is the same on both
                // sides and cancels out. The two runs belong to one repetition, but a limit run
                // always lies between them.
                std::vector<double> perRename;
                for (size_t r = 0; r < timings.wall[2].size(); ++r)
                    perRename.push_back(timings.wall[2][r] / 2 / timings.wall[3][r]);
                m_ratioLines.push_back({fs.label, count, ratios[1].median, ratios[2].median, ratios[3].median,
                                        summarize(perRename).median, ratios[4].median});
            }
        }
        std::printf(
            "(renames: the limit's 2N renames alone; listing: one reading of the directory by the limit, "
            "without its sort; fsync: the directory syncs inside the core run)\n\n");
    }

    // Builds the five contenders for one set of names. The expected results are worked out here,
    // once and outside the timed runs. Several callbacks capture this, so the list must not
    // outlive the Bench.
    std::vector<Contender> contenders(const std::vector<std::string> &names)
    {
        // Makes a verify callback that owns its expected files, so it stays valid after this
        // method has returned.
        const auto expectFiles = [](ExpectedFiles expected) {
            return
                [expected = std::move(expected)](const std::string &directory, const CreatedFiles &created) {
                    verifyDirectory(directory, expected, created);
                };
        };
        // The perl run goes through the names in another order and in one pass, so it is verified
        // against an expectation of its own further down; the other contenders share this one.
        const ExpectedFiles ours = afterTwoPasses(names, naturalOrder, baseName);
        const QString finished =
            QString::number(names.size()) + QStringLiteral("個のファイルを処理しました。");
        return {
            {"limit",
             {},
             [this](const std::string &d) {
                 // limitRun times its own parts, and both figures are pushed once for each run, in
                 // step with the wall times of contender 0.
                 const LimitTimes times = limitRun(d, baseName);
                 m_renameSeconds.push_back(times.renames);
                 m_listingSeconds.push_back(times.listing);
             },
             expectFiles(ours)},
            {"core",
             {},
             [this](const std::string &d) { m_core.run(d); },
             [this, check = expectFiles(ours)](const std::string &d, const CreatedFiles &created) {
                 check(d, created);
                 // Taken after the check has passed and before the next run, which sets the sum
                 // back to 0.
                 m_syncSeconds.push_back(m_core.syncSeconds());
             },
             [this] { m_core.park(); }},
            {"gui", [this](const std::string &d) { m_gui.choose(d); },
             [this](const std::string &) { m_gui.run(); },
             [this, check = expectFiles(ours), finished](const std::string &d, const CreatedFiles &created) {
                 check(d, created);
                 // The finished view has to be read here, since park acknowledges it. For 1000
                 // names the line must begin with 1000.
                 if (m_gui.finishedLine() != finished)
                     throw std::runtime_error("the finished view reads " +
                                              m_gui.finishedLine().toStdString());
             },
             [this] { m_gui.park(); }},
            {"perl",
             {},
             [](const std::string &d) { perlRenameRun(d, baseName); },
             expectFiles(afterOnePass(names, caseInsensitiveOrder, baseName))},
            // The limit once more, as a contender of its own: its ratio to the limit shows how far the
            // machine alone moves a ratio in this run.
            {"again", {}, [](const std::string &d) { limitRun(d, baseName); }, expectFiles(ours)},
        };
    }

    void listings()
    {
        const std::vector<int> sizes = !m_options.listingSizes.empty() ? m_options.listingSizes
                                       : m_options.smoke               ? std::vector<int>{100}
                                                                       : std::vector<int>{100000, 1000000};
        for (const int count : sizes)
            listingAlone(count);
    }

    // Measures one directory size in three ways: FileList's listing with its sort, sortNames alone
    // on shuffled names, and the resident memory of the core's list and of the main window. The
    // first two check their result in every round, outside the clock.
    void listingAlone(int count)
    {
        const std::string directory = m_fileSystems[0].root + "/list";
        std::vector<std::string> names = testFileNames(count);
        createTestDirectory(directory, names);
        const int repetitions = m_options.smoke ? 1 : 7;

        std::vector<double> listing;
        // A new list reads the current directory, which is the parking directory by now. That read
        // must end first, or it would run into the first timed one.
        FileList list(zorvel::FileSystem::system());
        waitForListing(list);
        for (int i = 0; i < repetitions; ++i) {
            const double start = now();
            listNow(list, QByteArray::fromStdString(directory));
            listing.push_back(now() - start);
            if (list.count() != count)
                throw std::runtime_error("the listing found " + std::to_string(list.count()) + " files");
            // Untimed: moves the list away, so that the next round chooses the directory afresh.
            listNow(list, QByteArray::fromStdString(m_parking));
        }
        std::vector<double> sorting;
        // The fixed seed gives the same disorder in each run with the same standard library, so
        // the sort's figures stay comparable.
        std::shuffle(names.begin(), names.end(), std::mt19937(1));
        for (int i = 0; i < repetitions; ++i) {
            // sortNames sorts in place, so each round needs an unsorted copy, made before the
            // clock starts.
            std::vector<QByteArray> shuffled;
            for (const std::string &name : names)
                shuffled.push_back(QByteArray::fromStdString(name));
            const double start = now();
            sortNames(shuffled);
            sorting.push_back(now() - start);
            // The first name of the test set must also sort first, whatever the count. A sort that
            // left the shuffled order alone would almost surely fail here for a large set.
            if (shuffled.front().toStdString() != testFileNames(1).front())
                throw std::runtime_error("the sort put " + shuffled.front().toStdString() + " first");
        }
        // A tenth of the names tells the cost of each further entry from what is paid once.
        const std::string small = m_fileSystems[0].root + "/list-small";
        // For 1,000,000 names this makes 100,000; max keeps at least one name when count is below
        // 10.
        createTestDirectory(small, testFileNames(std::max(1, count / 10)));
        const ResidentMemory core = residentMemory(m_self, false, directory, small, m_parking);
        const ResidentMemory window = residentMemory(m_self, true, directory, small, m_parking);
        removeTestDirectory(small);
        removeTestDirectory(directory);

        std::printf("Listing %d names on tmpfs, ms (median, min, max)\n", count);
        const Summary l = summarize(listing), s = summarize(sorting);
        std::printf("  listing + natural sort (FileList)  %8.2f %8.2f %8.2f\n", l.median * 1e3, l.min * 1e3,
                    l.max * 1e3);
        std::printf("  natural sort alone (sortNames)     %8.2f %8.2f %8.2f\n", s.median * 1e3, s.min * 1e3,
                    s.max * 1e3);
        std::printf(
            "Resident memory, bytes: per listed entry all told, per further entry (between %d and %d), "
            "paid once\n",
            std::max(1, count / 10), count);
        for (const auto &[label, memory] :
             {std::pair{"core file list", core}, std::pair{"main window", window}})
            std::printf("  %-34s %8.1f %8.1f %10.0f\n", label, memory.perEntry, memory.marginalPerEntry,
                        memory.fixedBytes);
        std::printf("\n");
    }

    // Prints one row for each flood case. Each floodCost call makes its own directory and its own
    // child, so the cases share no window or memory peak.
    void floods()
    {
        const int seconds = m_options.smoke ? 1 : 10;
        std::printf(
            "The idle main window watching a directory that another process floods for %d s, making and "
            "removing one file as fast as it can\n",
            seconds);
        std::printf("  %7s %5s  %10s %10s %10s  %9s %8s %9s\n", "names", "bytes", "listed MB", "peak MB",
                    "after MB", "processor", "re-reads", "changes");
        // Two extremes: few short names and many long ones. 14 bytes just hold flood_999_ and
        // .jpg, the longest name among 1000 files, and 255 bytes is the limit for a file name on
        // Linux.
        const std::pair<int, int> cases[] = {{m_options.smoke ? 100 : 1000, 14},
                                             {m_options.smoke ? 100 : 300000, 255}};
        for (const auto &[count, bytes] : cases) {
            const FloodCost cost = floodCost(m_self, m_fileSystems[0].root + "/flood", count, bytes, seconds);
            std::printf("  %7d %5d  %10.1f %10.1f %10.1f  %7.1f %% %8d %9ld\n", cost.names, bytes,
                        cost.listedBytes / 1e6, cost.peakBefore / 1e6, cost.peakAfter / 1e6,
                        cost.processorShare * 100, cost.rereads, cost.changes);
        }
        std::printf("(listed: resident once listed; peak: the resident peak up to then, and after the flood; "
                    "processor: all its threads' time over the wall time of the flood)\n\n");
    }

    void startup()
    {
        std::printf("Start-up to the first paint, ms (median, min, max)\n");
        startups("offscreen", {});
        // Kept to the end of the method, because every start-up on X11 needs its display. An empty
        // display skips that table and lets the bench go on.
        const PrivateXServer server;
        if (server.display().empty())
            std::printf("  on X11: skipped, Xvfb is missing or did not start\n\n");
        else
            startups("on X11 (Xvfb, no window manager)", {"-platform", "xcb", "-display", server.display()});
    }

    void startups(const char *platform, const std::vector<std::string> &qtOptions)
    {
        const int repetitions = m_options.smoke ? 1 : 301;
        // The order fixes the meaning of the indexes below: 0 main, 1 bare, 2 labelled, for the
        // labels as well as for the two ratios.
        const StartupWindow kinds[] = {StartupWindow::Main, StartupWindow::Bare, StartupWindow::Labelled};
        std::vector<double> seconds[3], overBare, overLabelled;
        for (int i = 0; i < repetitions; ++i) {
            // Each kind first in turn, as the rename runs alternate.
            double taken[3];
            for (size_t turn = 0; turn < 3; ++turn) {
                // Repetition 0 runs 0, 1, 2, repetition 1 runs 1, 2, 0 and repetition 2 runs 2, 0,
                // 1, so that no kind always has the same place.
                const size_t which = (size_t(i) + turn) % 3;
                taken[which] = startupSeconds(m_self, kinds[which], m_parking, qtOptions);
                seconds[which].push_back(taken[which]);
            }
            // Divided within one repetition, so that a slow drift of the machine falls on both
            // sides of the ratio.
            overBare.push_back(taken[0] / taken[1]);
            overLabelled.push_back(taken[0] / taken[2]);
        }
        std::printf("  %s\n", platform);
        const char *labels[] = {"main window", "bare window", "bare window with a Japanese label"};
        for (size_t k = 0; k < 3; ++k) {
            const Summary s = summarize(seconds[k]);
            std::printf("    %-34s %8.2f %8.2f %8.2f\n", labels[k], s.median * 1e3, s.min * 1e3, s.max * 1e3);
        }
        const Summary b = summarize(overBare), l = summarize(overLabelled);
        std::printf("    %-34s %8.3f [%.3f, %.3f]\n", "main/bare", b.median, b.min, b.max);
        std::printf("    %-34s %8.3f [%.3f, %.3f]\n\n", "main/labelled", l.median, l.min, l.max);
    }

    Options m_options;
    std::string m_self;
    std::vector<FileSystemUnderTest> m_fileSystems;
    std::string m_parking;
    CoreRun m_core;
    GuiRun m_gui;
    // Filled by the contenders' callbacks, one sample a run: the syncs by the core, the renames
    // and listings by the limit but not by its second copy, again.
    std::vector<double> m_syncSeconds;
    std::vector<double> m_renameSeconds;
    std::vector<double> m_listingSeconds;
    std::vector<RatioLine> m_ratioLines;
};

// Reads the options from left to right. One that needs a value but comes last matches no branch
// with its i + 1 < argc test and ends in the usage message. The size options add up when repeated,
// while a repeated value of another option replaces the one before.
Options parse(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--smoke")
            options.smoke = true;
        else if (arg == "--disk" && i + 1 < argc)
            options.disk = argv[++i];
        else if (arg == "--repetitions" && i + 1 < argc)
            options.repetitions = std::stoi(argv[++i]);
        else if (arg == "--size" && i + 1 < argc)
            options.sizes.push_back(std::stoi(argv[++i]));
        else if (arg == "--tmpfs-only")
            options.tmpfsOnly = true;
        else if (arg == "--renames-only")
            options.renamesOnly = true;
        else if (arg == "--listing-only")
            options.listingOnly = true;
        else if (arg == "--flood-only")
            options.floodOnly = true;
        else if (arg == "--startup-only")
            options.startupOnly = true;
        else if (arg == "--listing-size" && i + 1 < argc)
            options.listingSizes.push_back(std::stoi(argv[++i]));
        else if (arg == "--any-processor")
            options.anyProcessor = true;
        else
            throw std::runtime_error(
                "usage: zorvel_bench [--smoke] [--disk DIR] [--repetitions N] [--size N]... "
                "[--tmpfs-only] [--renames-only] [--listing-only] [--listing-size N]... [--flood-only] "
                "[--startup-only] [--any-processor]");
    }
    return options;
}

void printHeader()
{
    char date[64];
    const std::time_t t = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&t));
    std::printf("zorvel bench, %s, %ld cores\n\n", date, ::sysconf(_SC_NPROCESSORS_ONLN));
}

// The offscreen platform cannot raise windows and finds no runtime directory; saying so on every run buries
// the figures.
void quietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // An installed handler replaces Qt's own output, so whatever is not dropped here must be
    // printed below.
    if (message.startsWith(QStringLiteral("This plugin does not support")) ||
        message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

// Removes what earlier benches stopped by a signal left under the parent: their directories are named
// after their process, which is gone.
void removeLeftBehind(const std::string &parent)
{
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Tidying is a courtesy: a parent that cannot be opened is passed over without stopping the
    // bench.
    if (parentFd < 0)
        return;
    // All entries are read before the first removal, so the removals cannot disturb the reading.
    std::vector<DirectoryEntry> entries = readEntries(parentFd);
    ::close(parentFd);
    constexpr std::string_view prefix = "zorvel-bench-";
    for (const DirectoryEntry &entry : entries) {
        const std::string_view name = entry.name;
        if (!name.starts_with(prefix))
            continue;
        const std::string_view number = name.substr(prefix.size());
        pid_t pid = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), pid);
        // A directory goes only if the rest of its name is wholly a positive number, so 123 but
        // not 12a, and no such process exists. Signal 0 sends nothing and only probes. A failure
        // other than ESRCH, such as EPERM for another user's live process, keeps the directory.
        // pid must be above 0 because kill takes 0 and negative numbers for process groups. errno
        // is read last, as it means something only after kill has failed.
        if (error != std::errc() || end != number.data() + number.size() || pid <= 0 || ::kill(pid, 0) == 0 ||
            errno != ESRCH)
            continue;
        // One directory that cannot be removed is reported, and the others still get their turn.
        try {
            removeTestDirectory(parent + "/" + entry.name);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "zorvel_bench: left as it is: %s\n", e.what());
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Installed before the child modes branch off, so that it covers the windows made there too.
    qInstallMessageHandler(quietMessages);
    // Each line as it is made: a full run takes minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The child modes come before parse, which would refuse their names, and before the
    // QApplication below, as floodChild makes its own. This mode takes further arguments, which
    // leaves room for Qt options; the other two want an exact count.
    if (argc >= 4 && std::strcmp(argv[1], "--startup-child") == 0)
        return startupChild(argc, argv, startupWindowNamed(argv[2]), argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--flood-child") == 0)
        return floodChild(argc, argv, argv[2], std::stoi(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "--memory-child") == 0)
        return memoryChild(argc, argv, std::strcmp(argv[2], "window") == 0, argv[3], argv[4]);

    // The process number keeps benches that run at the same time apart, and a later
    // removeLeftBehind reads it back from the name.
    const std::string tag = "/zorvel-bench-" + std::to_string(::getpid());
    const std::string tmpfsRoot = "/dev/shm" + tag;
    // Declared outside the try block for the removal at the end; it stays empty if the run fails
    // before the disk directory is known.
    std::string diskRoot;
    int status = 0;
    try {
        // Runs before QApplication sees the arguments, so Qt's own options on the command line end
        // in the usage message.
        Options options = parse(argc, argv);
        // A program at /build/zorvel_bench gets /build/bench-data.
        if (options.disk.empty())
            options.disk = selfPath().substr(0, selfPath().rfind('/')) + "/bench-data";
        // The windows are made offscreen unless the caller chose a platform.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Made after the platform is in the environment, where Qt looks for it at this point, and
        // before Bench makes its windows. Children started with this environment inherit the
        // choice.
        QApplication app(argc, argv);
        makeDirectory(options.disk);
        removeLeftBehind("/dev/shm");
        removeLeftBehind(options.disk);
        diskRoot = options.disk + tag;
        makeDirectory(tmpfsRoot);
        makeDirectory(diskRoot);
        printHeader();
        // A temporary, so Bench and its windows are destroyed at the end of this statement, while
        // app still exists and before the roots are removed.
        Bench(options, tmpfsRoot, diskRoot).run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "zorvel_bench: %s\n", e.what());
        status = 1;
    }
    // In a try block of its own, so that the roots are also removed after a failed run. A failure
    // here alone still makes the exit status 1.
    try {
        removeTestDirectory(tmpfsRoot);
        if (!diskRoot.empty())
            removeTestDirectory(diskRoot);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "zorvel_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
