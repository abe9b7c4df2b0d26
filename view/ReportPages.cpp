/*
 * Lays out and draws log entries as a printed table. Fixed heights in points decide how many
 * entries a page holds, so reportPageCount() and ReportPainter come to the same page breaks
 * without measuring text. The constructor takes fonts, column edges and the page total from the
 * device's layout; drawEntry() is then called once for each entry, in printing order, and moves to
 * a new page when the current one is full. beginPage() draws what surrounds the entries and sets
 * the row back to the top.
 */
#include "view/ReportPages.h"

#include "data/export/CellText.h"
#include "data/logdb/AccessDates.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPagedPaintDevice>

#include <algorithm>
#include <cmath>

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

// The first entry starts 16 + 13 + 6 + 13 + 3 = 51 points below the top margin. drawHeading() and
// drawTitles() place their lines with the same constants, so a new line there must be added here
// too, or the entries overlap it.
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
    // The pair is replaced first, so that a "\r\n" gives one space and not two.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    std::replace_if(line.begin(), line.end(), isBreak, QChar(u' '));
    return line;
}

bool isNumber(const QVariant& value) {
    // Goes by the stored type, not by the look of the text: digits held as a string stay
    // left-aligned.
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

} // namespace

QPageLayout reportPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                       QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point);
}

int reportEntriesPerPage(const QPageLayout& layout) {
    // With reportPageLayout() the printable height is 595 - 56 = 539 points; less 51 and 14 that
    // leaves 474, and 474 / 11 makes 43 entries.
    const double room = layout.paintRect(QPageLayout::Point).height() - entriesTop() - kFooter;
    // At least one, even on tiny paper: reportPageCount() divides by this number, and a new page
    // must have room for the entry that opened it.
    return std::max(1, int(std::floor(room / kEntryRow)));
}

qint64 reportPageCount(qint64 count, const QPageLayout& layout) {
    const qint64 perPage = reportEntriesPerPage(layout);
    // Rounds up: at 43 entries a page, 43 need one page and 44 need two. An empty log still gets
    // one page.
    return std::max<qint64>(1, (count + perPage - 1) / perPage);
}

QString reportCellText(const QVariant& value) {
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime at = value.toDateTime();
        // Goes by way of the linear days because the log's formatter takes those; an invalid time
        // leaves the cell empty.
        return at.isValid() ? logdb::formatDateTime(logdb::linearFromDateTime(at)) : QString();
    }
    return cellText(value);
}

// Everything is drawn in device units, the layout's points scaled by the device's resolution.
ReportPainter::ReportPainter(QPagedPaintDevice& device, const QStringList& titles, qint64 count,
                             const ReportHeader& header)
    : device_(device), painter_(&device), header_(header), titles_(titles) {
    const QPageLayout layout = device.pageLayout();
    // At 600 dpi a point is 600 / 72, about 8.33 device units.
    unitsPerPoint_ = device.logicalDpiY() / 72.0;
    entriesPerPage_ = reportEntriesPerPage(layout);
    // A negative count stands for an unknown number of entries; the footer then names no total.
    pages_ = count < 0 ? -1 : reportPageCount(count, layout);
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
    // Measured for the device and not the screen, so that eliding and right alignment fit what is
    // drawn. Built once, as every entry uses it.
    entryMetrics_.emplace(entryFont_, &device);
    const QRectF page = layout.paintRect(QPageLayout::Point);
    width_ = points(page.width());
    height_ = points(page.height());
    // Shares out width_, so it has to come after the width is set.
    placeColumns(titles.size());
    // The time is fixed here once, so all pages show the same one.
    const QDateTime printedAt =
        header.printedAt.isValid() ? header.printedAt : QDateTime::currentDateTime();
    const QLocale locale;
    printedText_ =
        QStringLiteral("Printed %1").arg(locale.toString(printedAt, logdb::dateTimeFormat(locale)));
}

void ReportPainter::drawEntry(const QVariantList& values) {
    // Tested before drawing and not after it, so a page that is just full opens no empty one: at
    // 43 a page, the 44th entry starts the next.
    if (row_ == entriesPerPage_) {
        device_.newPage();
        beginPage();
    }
    const QFontMetricsF& metrics = *entryMetrics_;
    // Set for each entry, because the heading, titles and footer of a new page leave another font
    // in the painter.
    painter_.setFont(entryFont_);
    const double top = points(entriesTop() + row_ * kEntryRow);
    // Centres the text: the part of the row that ascent and descent leave over is split evenly
    // above and below.
    const double baseline = top + (points(kEntryRow) + metrics.ascent() - metrics.descent()) / 2;
    // An entry with too few values leaves its last columns blank, and values beyond the titles are
    // not drawn.
    for (int column = 0; column < lefts_.size() && column < values.size(); ++column)
        drawCell(metrics, column, baseline, values.at(column));
    ++row_;
}

void ReportPainter::beginPage() {
    // Raised before drawFooter(), which prints this number.
    ++page_;
    row_ = 0;
    drawHeading();
    drawTitles();
    drawFooter();
}

// Column edges in proportion to the given widths; a column without a width gets the average
// of the others (or an equal share).
void ReportPainter::placeColumns(int count) {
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
    // Widths of 100, 0 and 50 give the second column 75; of the total of 225 it then takes a third
    // of the page.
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
        // Each width is positive by now, so total cannot be 0, and the columns together fill the
        // page's width whatever unit the widths came in.
        const double drawn = width / total * width_;
        widths_ << drawn;
        left += drawn;
    }
}

// A text in column `column`, elided to fit and right-aligned when it is a number.
void ReportPainter::drawCell(const QFontMetricsF& metrics, int column, double baseline,
                             const QVariant& value) {
    const QString text = oneLine(reportCellText(value));
    if (text.isEmpty())
        return;
    const double room = widths_.at(column) - 2 * points(kCellPadding);
    if (room <= 0)
        return;
    const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
    if (shown.isEmpty())
        return;
    double x = lefts_.at(column) + points(kCellPadding);
    // Measures the shortened text, so that even an elided number ends at the right padding.
    if (isNumber(value))
        x += room - metrics.horizontalAdvance(shown);
    painter_.drawText(QPointF(x, baseline), shown);
}

void ReportPainter::drawHeading() {
    painter_.setPen(Qt::black);
    const QRectF nameLine(0, 0, width_, points(kLogNameLine));
    painter_.setFont(headingFont_);
    const QFontMetricsF headingMetrics(headingFont_, painter_.device());
    // Needed before the name is drawn: both share one line, and the name gets what this text and a
    // gap of 20 points leave.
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

void ReportPainter::drawTitles() {
    const double top = points(kLogNameLine + kFilterLine + kHeadingGap);
    painter_.setFont(titleFont_);
    const QFontMetricsF metrics(titleFont_, painter_.device());
    // placeColumns() made one edge for each title, so titles_.at() stays in range.
    for (int column = 0; column < lefts_.size(); ++column) {
        const double room = widths_.at(column) - 2 * points(kCellPadding);
        if (room <= 0)
            continue;
        const QRectF cell(lefts_.at(column) + points(kCellPadding), top, room, points(kTitleRow));
        painter_.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(oneLine(titles_.at(column)), Qt::ElideRight, room));
    }
    QPen rule(Qt::black);
    rule.setWidthF(points(0.75));
    painter_.setPen(rule);
    // The rule lies on the lower edge of the title row; kRuleGap keeps the first entry off it.
    const double y = top + points(kTitleRow);
    painter_.drawLine(QPointF(0, y), QPointF(width_, y));
    painter_.setPen(Qt::black);
}

void ReportPainter::drawFooter() {
    painter_.setFont(headingFont_);
    // More entries may come than were counted at the start; the larger number then prevents a
    // "Page 5 of 4".
    const QString text =
        pages_ < 0 ? QStringLiteral("Page %1").arg(page_)
                   : QStringLiteral("Page %1 of %2").arg(page_).arg(std::max(pages_, page_));
    // Drawn in the strip at the bottom that reportEntriesPerPage() takes off the room for entries.
    painter_.drawText(QRectF(0, height_ - points(kFooter), width_, points(kFooter)),
                      Qt::AlignHCenter | Qt::AlignBottom, text);
}

} // namespace celltext
