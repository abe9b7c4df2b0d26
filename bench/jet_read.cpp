// Our Access reader on generated logs: every row of GageCheckOut through the visitor, beside
// mdb-export of the same file in the same run. Prints both times, their ratio and peak
// memory; comparing 100,000 with 1,000,000 entries shows whether the memory beyond the
// reader's pages grows with the row count.
//
//   jet_read                  100,000 and 1,000,000 entries (files in a temporary folder)
//   jet_read --rows N [DIR]   one size (DIR: where the file goes)
//
// Every reader runs in a process of its own, so each peak is its own.
#include "data/jet/JetReader.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Clock is steady, so a change of the system time cannot distort a measurement.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Touches every value, so nothing of the walk can be skipped.
class SumVisitor : public jet::RowVisitor {
public:
    bool row(const jet::Value* values, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
            const jet::Value& v = values[i];
            sum += static_cast<std::uint64_t>(v.i) + static_cast<std::uint64_t>(v.d) +
                   v.text.size() + v.bytes.size();
        }
        // Counting here lets the parent process print how many rows were really visited. Returning
        // true asks for the next row.
        ++rows;
        return true;
    }
    std::uint64_t rows = 0, sum = 0;
};

// Child modes: "--open FILE" opens and looks the table up; "--read FILE" also reads every row.
int child(bool read, const char* file) {
    // The clock starts inside the process, so this time covers opening and reading but not process
    // start-up.
    const auto start = Clock::now();
    try {
        const auto db = jet::Database::open(file);
        (void)db->table("GageCheckOut");
        SumVisitor visitor;
        // With --open the visitor is never called and the row count printed is 0.
        if (read)
            db->readRows("GageCheckOut", visitor);
        // These two fields, rows then milliseconds, are what measure parses, so both formats must
        // change together.
        std::printf("%llu %.3f\n", static_cast<unsigned long long>(visitor.rows), msSince(start));
        return 0;
    } catch (const jet::Error& e) {
        std::fprintf(stderr, "jet_read: %s\n", e.what());
        return 1;
    }
}

// The outcome of one child process. ok stays false unless the child exited normally with code 0,
// and the figures stay 0 when it could not be run or waited for.
struct Run {
    bool ok = false;
    double wallMs = 0;
    long maxRssKb = 0;
    std::string output;
};

// Runs a program, its output kept (or thrown away), and measures it from outside.
Run runChild(const std::vector<std::string>& args, bool keepOutput) {
    Run run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Discarded output goes to the null device, so the child never waits for this process to
        // read it.
        const int out = keepOutput ? pipeFds[1] : open("/dev/null", O_WRONLY);
        dup2(out, STDOUT_FILENO);
        close(pipeFds[0]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp failed. _exit leaves without flushing the stdio buffers copied
        // from the parent, which would otherwise be printed twice, and 127 makes ok false.
        _exit(127);
    }
    // The parent has to close its copy of the write end, or the read loop below would never see
    // the end of the output.
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t got;
    // The pipe is drained before waiting: a child that filled it would block on writing and never
    // exit.
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    // wait4 returns the resource usage of this one child, where getrusage for children would give
    // the largest peak among all of them.
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wallMs = msSince(start);
    run.maxRssKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The figures of one log size, kept so that main can compare two sizes. exportMs is -1 when
// mdb-export did not run.
struct Figures {
    long rows = 0;
    double readMs = 0, exportMs = 0;
    long openKb = 0, readKb = 0, exportKb = 0;
};

// Generates a log, then measures three children on it: open only, read every row, and mdb-export.
// Returns false when the writer or our reader fails; a failed mdb-export only drops its lines from
// the report. The log stays on disk for the caller.
bool measure(const std::string& self, long rows, const std::string& dir, Figures& f) {
    const std::string file = dir + "/jet-read-" + std::to_string(rows) + ".mdb";
    const auto writeStart = Clock::now();
    // The fixed seed asks for the same log on every run. --deleted and --moved each get a
    // hundredth of the rows, 1,000 for 100,000 entries, and 0 below 100 entries.
    if (!runChild({KORVEL_MDBWRITER, "create", file, "--rows", std::to_string(rows), "--seed", "11",
                   "--deleted", std::to_string(rows / 100), "--moved", std::to_string(rows / 100)},
                  false)
             .ok) {
        std::printf("mdbwriter failed for %ld rows\n", rows);
        return false;
    }
    const double writeMs = msSince(writeStart);
    struct stat info {};
    stat(file.c_str(), &info);
    std::printf("\n%ld entries: file %.1f MB (written in %.0f ms)\n", rows,
                static_cast<double>(info.st_size) / (1024.0 * 1024.0), writeMs);

    // A first read warms the page cache for both readers alike.
    runChild({self, "--read", file}, true);
    // Opening alone gives the baseline that is subtracted from the peak of the full read.
    const Run opened = runChild({self, "--open", file}, true);
    const Run read = runChild({self, "--read", file}, true);
    const Run exported = runChild({"mdb-export", file, "GageCheckOut"}, false);
    unsigned long long readRows = 0;
    double innerMs = 0;
    // A reader that exits cleanly but prints something else also counts as failed.
    if (!opened.ok || !read.ok ||
        std::sscanf(read.output.c_str(), "%llu %lf", &readRows, &innerMs) != 2) {
        std::printf("our reader failed\n");
        return false;
    }
    f.rows = rows;
    f.readMs = innerMs;
    f.openKb = opened.maxRssKb;
    f.readKb = read.maxRssKb;
    f.exportMs = exported.ok ? exported.wallMs : -1;
    f.exportKb = exported.maxRssKb;

    // Both times are shown because the ratio below sets the reader's inner time against the whole
    // process time of mdb-export. An inner time of 120 ms against 1,000 ms gives 0.120.
    std::printf("  %-40s %10.1f ms  (%llu rows; process %.1f ms)\n", "our reader, every row",
                innerMs, readRows, read.wallMs);
    if (exported.ok)
        std::printf("  %-40s %10.1f ms\n  %-40s %10.3f  (target <= 0.15)\n",
                    "mdb-export GageCheckOut", exported.wallMs, "ratio reader / mdb-export",
                    innerMs / exported.wallMs);
    else
        std::printf("  mdb-export did not run (is mdbtools installed?)\n");
    std::printf("  %-40s %10ld KB\n", "peak memory: open only", opened.maxRssKb);
    std::printf("  %-40s %10ld KB  (beyond opening: %ld KB)\n", "peak memory: every row",
                read.maxRssKb, read.maxRssKb - opened.maxRssKb);
    if (exported.ok)
        std::printf("  %-40s %10ld KB\n", "peak memory: mdb-export", exported.maxRssKb);
    return true;
}

std::string temporaryFolder() {
    std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    pattern += "/korvel-jet-read-XXXXXX";
    // mkdtemp writes the folder's final name over the X characters, so it needs a writable buffer
    // that ends in a null character.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        return {};
    return buffer.data();
}

} // namespace

int main(int argc, char** argv) {
    // Checked before anything else, because measure starts this same executable again with these
    // arguments.
    if (argc == 3 && (std::strcmp(argv[1], "--read") == 0 || std::strcmp(argv[1], "--open") == 0))
        return child(std::strcmp(argv[1], "--read") == 0, argv[2]);

    std::vector<long> sizes = {100000, 1000000};
    std::string dir;
    // A --rows without a number falls through to the two default sizes.
    if (argc >= 3 && std::strcmp(argv[1], "--rows") == 0) {
        sizes = {std::atol(argv[2])};
        if (argc >= 4)
            dir = argv[3];
    }
    // Only a folder made here is removed at the end; in a folder the user named, the generated log
    // is kept.
    const bool ownFolder = dir.empty();
    if (ownFolder && (dir = temporaryFolder()).empty()) {
        std::printf("cannot make a temporary folder\n");
        return 1;
    }
    std::printf("jet_read: every row of GageCheckOut through our reader, beside mdb-export\n");
    std::vector<Figures> all;
    for (long rows : sizes) {
        Figures f;
        // This path is opened in the child just before it is replaced, when it still names this
        // benchmark's executable.
        if (!measure("/proc/self/exe", rows, dir, f))
            return 1;
        all.push_back(f);
    }
    // The comparison needs both default sizes. If the peak beyond opening is 500 KB for the small
    // log and 700 KB for the large one, the growth shown is 200 KB for 10x the rows.
    if (all.size() == 2) {
        const Figures &small = all[0], &large = all[1];
        std::printf(
            "\nmemory beyond opening, %ld vs %ld entries: %ld KB vs %ld KB (growth %ld "
            "KB for %ldx the rows)\n",
            small.rows, large.rows, small.readKb - small.openKb, large.readKb - large.openKb,
            (large.readKb - large.openKb) - (small.readKb - small.openKb), large.rows / small.rows);
    }
    if (ownFolder) {
        for (long rows : sizes)
            std::remove((dir + "/jet-read-" + std::to_string(rows) + ".mdb").c_str());
        // rmdir removes only an empty folder, so the logs have to go first.
        rmdir(dir.c_str());
    }
    return 0;
}
