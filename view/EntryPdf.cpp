#include "view/EntryPdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QPdfWriter>
#include <QTemporaryFile>

namespace celltext {
namespace {

// Device units per point: fine enough that text is placed as the fonts measure it.
constexpr int kUnitsPerPoint = 10;

} // namespace

bool writePdfFile(const EntryTable& table, const QString& path, const PdfPageHeader& header,
                  const ExportProgress& progress) {
    // Gathered in a temporary file first, as the CSV export is: nothing under `path` changes
    // until the last page is there; the temporary file goes when this returns or throws.
    QTemporaryFile gathered(QDir::temp().filePath(QStringLiteral("korvel-XXXXXX.pdf")));
    if (!gathered.open())
        throwGatheringFailed(path, gathered.errorString());
    qint64 written = 0;
    {
        QPdfWriter writer(&gathered);
        writer.setPageLayout(reportPageLayout());
        writer.setResolution(72 * kUnitsPerPoint);
        writer.setTitle(header.logName);
        writer.setCreator(QCoreApplication::applicationName());
        ReportPainter report(writer, table.titles, table.count, header);
        if (!report.isActive())
            throwGatheringFailed(path, QStringLiteral("the PDF could not be started"));
        report.beginPage();
        // Laying out an entry costs about 90 µs: progress (and the window's events) every
        // 256 entries keeps the window answering.
        const bool done = walkEntries(
            table, progress,
            [&](const QVariantList& values) {
                report.drawEntry(values);
                ++written;
            },
            kPdfProgressEvery);
        if (!done)
            return false;
        report.end();
    }
    if (gathered.error() != QFileDevice::NoError)
        throwGatheringFailed(path, gathered.errorString(),
                             gathered.error() == QFileDevice::ResourceError);
    placeGatheredFile(gathered, path, [&] {
        if (progress)
            progress(written);
    });
    return true;
}

} // namespace celltext
