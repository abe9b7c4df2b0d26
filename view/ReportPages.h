// The pages of the entries' report, drawn on any paged device (a PDF writer, a printer, a
// print preview): each page with a heading (the log's name, what the filter asks for, when it
// was printed), the column titles in bold over a rule, a fixed number of entries and
// "Page N of M" at its foot. Qt Gui alone: no printer support, no widgets. The page is the
// device's own page layout, so the pages follow a page setup the user changed.
#pragma once

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <optional>

class QPagedPaintDevice;

namespace celltext {

// What the heading of each page says, and how wide each column is drawn.
struct ReportHeader {
    QString logName;     // the log's file name
    QString filter;      // what the filter asks for, in words; empty: no line for it
    QDateTime printedAt; // invalid: now
    QVector<int> widths; // one per column, in any unit (the grid's pixels); missing: equal
};

// The report's page: A4 landscape with margins of about 10 mm.
QPageLayout reportPageLayout();
// How many entries a page of `layout` holds: fixed by the layout alone, whatever the fonts
// measure, so that the page count is known before the first entry is drawn.
int reportEntriesPerPage(const QPageLayout& layout = reportPageLayout());
// The pages a report of `count` entries takes (at least one, for the titles).
qint64 reportPageCount(qint64 count, const QPageLayout& layout = reportPageLayout());

// A value as the report shows it: a date as the grid shows it (the locale's short date, with
// the time unless it is midnight), anything else as the clipboard gets it (cellText).
QString reportCellText(const QVariant& value);

// Draws the report's pages on a paged device, one after another as the entries come, so a
// report needs no more memory than the device keeps of its pages. Begins a painter on the
// device (isActive says whether it could); call beginPage once, then drawEntry for each entry
// in order, then end. Needs a QGuiApplication (fonts).
class ReportPainter {
public:
    // `count` is how many entries come (-1: not known; the footer then says "Page N").
    ReportPainter(QPagedPaintDevice& device, const QStringList& titles, qint64 count,
                  const ReportHeader& header);

    bool isActive() const { return painter_.isActive(); }
    void beginPage();
    // One entry, on a new page when the current one is full.
    void drawEntry(const QVariantList& values);
    void end() { painter_.end(); }

private:
    double points(double value) const { return value * unitsPerPoint_; }
    void placeColumns(int count);
    void drawCell(const QFontMetricsF& metrics, int column, double baseline, const QVariant& value);
    void drawHeading();
    void drawTitles();
    void drawFooter();

    QPagedPaintDevice& device_;
    QPainter painter_;
    const ReportHeader& header_;
    double unitsPerPoint_ = 1; // the device's units in a point (1/72 inch)
    int entriesPerPage_ = 1;
    qint64 pages_ = -1;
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

} // namespace celltext
