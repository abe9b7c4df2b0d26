// Copy and export of every entry of a result on a generated log: the PDF report, the CSV file
// and the tab-separated text for the clipboard, each timed whole and by its longest stretch between
// two progress reports (the viewer handles its window's events at those reports, so that
// stretch bounds how long the window can freeze), beside the anchor of reading every value of
// the result without writing anything. The PDF report runs first, so that the peak memory
// after it is its own (with the memory in use at a tenth and at nine tenths of its entries, which
// stay the same as long as its pages stream out); it draws text, so the bench needs a
// QGuiApplication (QT_QPA_PLATFORM=offscreen where there is no display).
//
//   export_bench                 1,000,000 entries
//   export_bench --rows N [DIR]  N entries (DIR: where the files go, default a temporary folder)
#include "data/DataModule.h"
#include "data/export/EntryExport.h"
#include "data/query/ResultModel.h"
#include "view/EntryPdf.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

double ms(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The memory in use now (resident set).
long currentRssKb() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Every row of the result, its values in the result's column order.
celltext::EntryTable resultTable(const logdb::ResultModel& model) {
    celltext::EntryTable table;
    table.titles = model.columnNames();
    table.count = model.rowCount();
    table.walk = [&model](const celltext::EntryVisitor& visit) {
        const int columns = model.columnCount();
        QVariantList values;
        for (int row = 0; row < model.rowCount(); ++row) {
            values.clear();
            for (int column = 0; column < columns; ++column)
                values << model.value(row, column);
            if (!visit(values))
                return;
        }
    };
    return table;
}

// The time of a whole run and its longest stretch without a progress report.
struct Timing {
    double totalMs = 0;
    double longestStallMs = 0;
    qint64 reports = 0;
};

Timing timed(const std::function<bool(const celltext::ExportProgress&)>& run) {
    QElapsedTimer total;
    QElapsedTimer sinceReport;
    qint64 longest = 0;
    Timing timing;
    total.start();
    sinceReport.start();
    run([&](qint64) {
        longest = std::max(longest, sinceReport.nsecsElapsed());
        sinceReport.restart();
        ++timing.reports;
        return true;
    });
    timing.totalMs = ms(total.nsecsElapsed());
    timing.longestStallMs = ms(std::max(longest, sinceReport.nsecsElapsed()));
    return timing;
}

void line(const char* what, double value, const char* unit, double anchor = -1) {
    if (anchor > 0)
        std::printf("  %-46s %10.1f %-3s  ratio %.2f to reading every value\n", what, value, unit,
                    value / anchor);
    else
        std::printf("  %-46s %10.1f %s\n", what, value, unit);
}

int runOne(long rows, const QString& dir) {
    const QString file = dir + QStringLiteral("/export-%1.mdb").arg(rows);
    QProcess writer;
    writer.setStandardOutputFile(QProcess::nullDevice());
    writer.start(QStringLiteral(KORVEL_MDBWRITER),
                 {"create", file, "--rows", QString::number(rows), "--seed", "7"});
    if (!writer.waitForFinished(-1) || writer.exitCode() != 0) {
        std::printf("mdbwriter failed\n");
        return 1;
    }
    {
        // A log is not read the moment it was written: let the engine trust its time stamp.
        QFile f(file);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                      QFileDevice::FileModificationTime);
    }

    LogConnection connection;
    LogQuery query(&connection);
    connection.setParam(QStringLiteral("Database"), file);
    logdb::ResultModel* model = query.resultModel();
    query.setSql(kInitialLogQuery);
    query.open(); // returns once the last row is in the model
    const celltext::EntryTable table = resultTable(*model);
    std::printf("\nexport_bench: %d entries, newest first\n", model->rowCount());

    // The anchor: every value read, nothing written.
    qint64 seen = 0;
    QElapsedTimer t;
    t.start();
    table.walk([&seen](const QVariantList& values) {
        seen += values.size();
        return true;
    });
    const double anchor = ms(t.nsecsElapsed());

    const QString pdf = dir + QStringLiteral("/export-%1.pdf").arg(rows);
    const qint64 count = table.count;
    long tenthKb = 0;
    long lastTenthKb = 0;
    const Timing report = timed([&](const celltext::ExportProgress& progress) {
        const celltext::PdfPageHeader header{QFileInfo(file).fileName(),
                                             QStringLiteral("User: *"),
                                             QDateTime::currentDateTime(),
                                             {120, 160, 170, 170, 80, 80}};
        return celltext::writePdfFile(table, pdf, header, [&](qint64 written) {
            if (tenthKb == 0 && written >= count / 10)
                tenthKb = currentRssKb();
            if (lastTenthKb == 0 && written >= count / 10 * 9)
                lastTenthKb = currentRssKb();
            return progress(written);
        });
    });
    const double pdfMb = QFileInfo(pdf).size() / 1048576.0;
    const double pdfPeakMb = peakRssKb() / 1024.0;
    QFile::remove(pdf);

    const QString csv = dir + QStringLiteral("/export-%1.csv").arg(rows);
    const Timing toFile = timed([&](const celltext::ExportProgress& progress) {
        return celltext::writeCsvFile(table, csv, progress);
    });
    const double csvMb = QFileInfo(csv).size() / 1048576.0;
    QFile::remove(csv);

    QString text;
    const Timing copy = timed([&](const celltext::ExportProgress& progress) {
        return celltext::writeTsvText(table, text, progress);
    });
    const double textMb = text.size() * 2 / 1048576.0;
    text = QString();

    line("reading every value (anchor)", anchor, "ms");
    std::printf("    (%lld values)\n", static_cast<long long>(seen));
    line("PDF report, whole", report.totalMs, "ms", anchor);
    line("PDF report, longest stretch between reports", report.longestStallMs, "ms", anchor);
    std::printf("    (%.1f MB, %lld pages, %lld progress reports)\n", pdfMb,
                static_cast<long long>(celltext::pdfPageCount(count)),
                static_cast<long long>(report.reports));
    line("memory at a tenth of the PDF's entries", tenthKb / 1024.0, "MB");
    line("memory at nine tenths of them", lastTenthKb / 1024.0, "MB");
    line("peak memory after the PDF", pdfPeakMb, "MB");
    line("CSV file, whole", toFile.totalMs, "ms", anchor);
    line("CSV file, longest stretch between reports", toFile.longestStallMs, "ms", anchor);
    std::printf("    (%.1f MB, %lld progress reports)\n", csvMb,
                static_cast<long long>(toFile.reports));
    line("tab-separated text, whole", copy.totalMs, "ms", anchor);
    line("tab-separated text, longest stretch", copy.longestStallMs, "ms", anchor);
    std::printf("    (%.1f MB of text, %lld progress reports)\n", textMb,
                static_cast<long long>(copy.reports));
    line("peak memory", peakRssKb() / 1024.0, "MB");
    QFile::remove(file);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTemporaryDir temp;
    const int at = static_cast<int>(args.indexOf(QStringLiteral("--rows")));
    const long rows = at > 0 && at + 1 < args.size() ? args.at(at + 1).toLong() : 1000000;
    return runOne(rows, args.value(at + 2, temp.path()));
}
