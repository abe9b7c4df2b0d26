#include "view/EntryPdf.h"

#include "data/export/CellText.h"
#include "data/logdb/AccessDates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <optional>

namespace celltext {
namespace {

// The page, in points (1/72 inch). The numbers fix how many entries a page holds, whatever the
// fonts measure, so that the page count is known before the first entry is drawn.
constexpr double kMargin = 28;      // about 10 mm all round
constexpr double kLogNameLine = 16; // the log's name and the time of printing
constexpr double kFilterLine = 13;  // what the filter asks for (kept when empty)
constexpr double kHeadingGap = 6;
constexpr double kTitleRow = 13;
constexpr double kRuleGap = 3; // below the titles' rule
constexpr double kEntryRow = 11;
constexpr double kFooter = 14; // "Page N of M"
constexpr double kCellPadding = 3;
constexpr double kLogNamePoints = 11;
constexpr double kHeadingPoints = 9;
constexpr double kEntryPoints = 8;
// Device units per point: fine enough that text is placed as the fonts measure it.
constexpr int kUnitsPerPoint = 10;

QPageLayout reportPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                       QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point);
}

QRectF paintRectInPoints() {
    return reportPageLayout().paintRect(QPageLayout::Point);
}

double entriesTop() {
    return kLogNameLine + kFilterLine + kHeadingGap + kTitleRow + kRuleGap;
}

bool isBreak(QChar c) {
    return c == u'\r' || c == u'\n' || c == u'\t';
}

// A text on one line: a line break or a tab becomes a space. Most texts have none and are
// handed back as they are, without a copy.
QString oneLine(const QString& text) {
    if (std::none_of(text.cbegin(), text.cend(), isBreak))
        return text;
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    std::replace_if(line.begin(), line.end(), isBreak, QChar(u' '));
    return line;
}

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Draws the report's pages: everything in device units, the layout's points scaled.
class ReportPainter {
public:
    ReportPainter(QPdfWriter& writer, const EntryTable& table, const PdfPageHeader& header)
        : painter_(&writer), header_(header),
          pages_(table.count < 0 ? -1 : pdfPageCount(table.count)) {
        const QFont base = QGuiApplication::font();
        entryFont_ = base;
        entryFont_.setPointSizeF(kEntryPoints);
        titleFont_ = entryFont_;
        titleFont_.setBold(true);
        headingFont_ = base;
        headingFont_.setPointSizeF(kHeadingPoints);
        logNameFont_ = base;
        logNameFont_.setPointSizeF(kLogNamePoints);
        logNameFont_.setBold(true);
        entryMetrics_.emplace(entryFont_, painter_.device());
        width_ = paintRectInPoints().width() * kUnitsPerPoint;
        height_ = paintRectInPoints().height() * kUnitsPerPoint;
        placeColumns(table.titles.size());
        titles_ = table.titles;
        const QDateTime printedAt =
            header.printedAt.isValid() ? header.printedAt : QDateTime::currentDateTime();
        const QLocale locale;
        printedText_ = QStringLiteral("Printed %1")
                           .arg(locale.toString(printedAt, logdb::dateTimeFormat(locale)));
    }

    bool isActive() const { return painter_.isActive(); }

    // One entry, on a new page when the current one is full (or there is none yet).
    void drawEntry(const QVariantList& values, QPdfWriter& writer) {
        if (row_ == pdfEntriesPerPage()) {
            writer.newPage();
            beginPage();
        }
        const QFontMetricsF& metrics = *entryMetrics_;
        painter_.setFont(entryFont_);
        const double top = (entriesTop() + row_ * kEntryRow) * kUnitsPerPoint;
        const double baseline =
            top + (kEntryRow * kUnitsPerPoint + metrics.ascent() - metrics.descent()) / 2;
        for (int column = 0; column < lefts_.size() && column < values.size(); ++column)
            drawCell(metrics, column, baseline, values.at(column));
        ++row_;
    }

    void beginPage() {
        ++page_;
        row_ = 0;
        drawHeading();
        drawTitles();
        drawFooter();
    }

    void end() { painter_.end(); }

private:
    double points(double value) const { return value * kUnitsPerPoint; }

    // Column edges in proportion to the given widths; a column without a width gets the
    // average of the others (or an equal share).
    void placeColumns(int count) {
        QVector<double> widths;
        double given = 0;
        int givenCount = 0;
        for (int column = 0; column < count; ++column) {
            const int width = column < header_.widths.size() ? header_.widths.at(column) : 0;
            widths << std::max(width, 0);
            if (width > 0) {
                given += width;
                ++givenCount;
            }
        }
        const double fallback = givenCount > 0 ? given / givenCount : 1;
        double total = 0;
        for (double& width : widths) {
            if (width <= 0)
                width = fallback;
            total += width;
        }
        double left = 0;
        for (const double width : widths) {
            lefts_ << left;
            const double drawn = width / total * width_;
            widths_ << drawn;
            left += drawn;
        }
    }

    // A text in column `column`, elided to fit and right-aligned when it is a number.
    void drawCell(const QFontMetricsF& metrics, int column, double baseline,
                  const QVariant& value) {
        const QString text = oneLine(pdfCellText(value));
        if (text.isEmpty())
            return;
        const double room = widths_.at(column) - 2 * points(kCellPadding);
        if (room <= 0)
            return;
        const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
        if (shown.isEmpty())
            return;
        double x = lefts_.at(column) + points(kCellPadding);
        if (isNumber(value))
            x += room - metrics.horizontalAdvance(shown);
        painter_.drawText(QPointF(x, baseline), shown);
    }

    void drawHeading() {
        painter_.setPen(Qt::black);
        const QRectF nameLine(0, 0, width_, points(kLogNameLine));
        painter_.setFont(headingFont_);
        const QFontMetricsF headingMetrics(headingFont_, painter_.device());
        const double printedWidth = headingMetrics.horizontalAdvance(printedText_);
        painter_.drawText(nameLine, Qt::AlignRight | Qt::AlignVCenter, printedText_);
        painter_.setFont(logNameFont_);
        const QFontMetricsF nameMetrics(logNameFont_, painter_.device());
        painter_.drawText(nameLine, Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(oneLine(header_.logName), Qt::ElideMiddle,
                                                 width_ - printedWidth - points(20)));
        if (!header_.filter.isEmpty()) {
            painter_.setFont(headingFont_);
            const QRectF filterLine(0, points(kLogNameLine), width_, points(kFilterLine));
            painter_.drawText(
                filterLine, Qt::AlignLeft | Qt::AlignVCenter,
                headingMetrics.elidedText(oneLine(header_.filter), Qt::ElideRight, width_));
        }
    }

    void drawTitles() {
        const double top = points(kLogNameLine + kFilterLine + kHeadingGap);
        painter_.setFont(titleFont_);
        const QFontMetricsF metrics(titleFont_, painter_.device());
        for (int column = 0; column < lefts_.size(); ++column) {
            const double room = widths_.at(column) - 2 * points(kCellPadding);
            if (room <= 0)
                continue;
            const QRectF cell(lefts_.at(column) + points(kCellPadding), top, room,
                              points(kTitleRow));
            painter_.drawText(
                cell, Qt::AlignLeft | Qt::AlignVCenter,
                metrics.elidedText(oneLine(titles_.at(column)), Qt::ElideRight, room));
        }
        QPen rule(Qt::black);
        rule.setWidthF(points(0.75));
        painter_.setPen(rule);
        const double y = top + points(kTitleRow);
        painter_.drawLine(QPointF(0, y), QPointF(width_, y));
        painter_.setPen(Qt::black);
    }

    void drawFooter() {
        painter_.setFont(headingFont_);
        const QString text =
            pages_ < 0 ? QStringLiteral("Page %1").arg(page_)
                       : QStringLiteral("Page %1 of %2").arg(page_).arg(std::max(pages_, page_));
        painter_.drawText(QRectF(0, height_ - points(kFooter), width_, points(kFooter)),
                          Qt::AlignHCenter | Qt::AlignBottom, text);
    }

    QPainter painter_;
    const PdfPageHeader& header_;
    const qint64 pages_;
    QStringList titles_;
    QString printedText_;
    QFont entryFont_, titleFont_, headingFont_, logNameFont_;
    std::optional<QFontMetricsF> entryMetrics_; // measured once: every entry needs them
    double width_ = 0;
    double height_ = 0;
    QVector<double> lefts_;
    QVector<double> widths_;
    qint64 page_ = 0;
    int row_ = 0;
};

} // namespace

int pdfEntriesPerPage() {
    const double room = paintRectInPoints().height() - entriesTop() - kFooter;
    return std::max(1, int(std::floor(room / kEntryRow)));
}

qint64 pdfPageCount(qint64 count) {
    const qint64 perPage = pdfEntriesPerPage();
    return std::max<qint64>(1, (count + perPage - 1) / perPage);
}

QString pdfCellText(const QVariant& value) {
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime at = value.toDateTime();
        return at.isValid() ? logdb::formatDateTime(logdb::linearFromDateTime(at)) : QString();
    }
    return cellText(value);
}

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
        ReportPainter report(writer, table, header);
        if (!report.isActive())
            throwGatheringFailed(path, QStringLiteral("the PDF could not be started"));
        report.beginPage();
        // Laying out an entry costs about 90 µs: progress (and the window's events) every
        // 256 entries keeps the window answering.
        const bool done = walkEntries(
            table, progress,
            [&](const QVariantList& values) {
                report.drawEntry(values, writer);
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
