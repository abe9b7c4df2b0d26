// The log query builder: the exact query texts for filters, header clicks, Refresh and the
// odd inputs that must not reach the text or leave the sort directions; each builder keeps
// its own sort state.
#include "view/QueryBuilder.h"

#include <QtTest>
#include <climits>
#include <optional>

namespace {

// The main window's three inputs, set directly by each test.
struct FakeInputs : QueryInputs {
    // -1 means that the grid has no sort column. The inputs not overridden here keep the defaults
    // of QueryInputs.
    int sortColumn = -1;
    QString filter;
    QString field = QStringLiteral("SerialNumber");
    int gridSortColumn() const override { return sortColumn; }
    QString filterText() const override { return filter; }
    QString filterField() const override { return field; }
};

using Change = LogQueryBuilder::DirectionChange;

// Ends in a blank, and the order part begins with one, so a query without a where part has two
// blanks between them. The expected texts depend on both.
const QString kStart = QStringLiteral("select * from gagecheckout ");

// Both blanks stay even when the field or the direction is empty.
QString orderPart(const QString& field, const QString& direction) {
    return QStringLiteral(" order by ") + field + QStringLiteral(" ") + direction;
}

} // namespace

// The tests share one set of inputs and one builder, which init renews before each test function
// and each data row. A test changes the inputs, asks the builder for a text, then looks at the
// sort state left behind.
class TestQueryBuilder : public QObject {
    Q_OBJECT

    FakeInputs inputs;
    // Held in an optional because it needs the inputs when it is made and must be replaced for
    // each run. It is declared after the inputs, so it is destroyed before them.
    std::optional<LogQueryBuilder> builder;

    // Returns a reference to the builder's current state. A test that compares before and after
    // must take a copy first.
    const LogQueryBuilder::Directions& sortDirections() const { return builder->sortDirections(); }
    int directionColumn() const { return builder->directionColumn(); }

private slots:
    void init();

    void filterPatterns_data();
    void filterPatterns();
    void loneStarIsEveryEntry();
    void firstFilterAfterStart();
    void emptyFilterHasNoWherePart();
    void filterFieldOnlyFromFixedItems_data();
    void filterFieldOnlyFromFixedItems();

    void headerClicks_data();
    void headerClicks();
    void headerClickAppliesFilterText();
    void filterAndClearKeepDirection();
    void refreshOrdersByIdWithLastColumnsDirection();
    void otherFromClickLeavesDirectionOut_data();
    void otherFromClickLeavesDirectionOut();

    void columnFields_data();
    void columnFields();
    void nextDescOnEmptyEntry();
    void resetSetsEveryEntryToDesc();
    void outOfRangeColumnsStayInsideDirections_data();
    void outOfRangeColumnsStayInsideDirections();
    void eachBuilderKeepsItsOwnSortState();
};

void TestQueryBuilder::init() {
    // The state of a fresh program whose main window has been created.
    inputs = FakeInputs();
    // Replaces the builder of the previous run; the new one has direction column 0 and empty
    // directions. The reset then sets them to DESC, which is why a first toggle gives ASC in these
    // tests.
    builder.emplace(inputs);
    builder->resetSortDirections();
}

// The pattern is the text before quoting; the quoted form is what stands in the query. Text
// without a star gets a percent sign at both ends, while text with stars has only those turned
// into percent signs.
void TestQueryBuilder::filterPatterns_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("quoted");

    QTest::newRow("plain text matches anywhere") << "abc"
                                                 << "%abc%"
                                                 << "'%abc%'";
    QTest::newRow("trailing star") << "ab*"
                                   << "ab%"
                                   << "'ab%'";
    QTest::newRow("stars both ends") << "*ab*"
                                     << "%ab%"
                                     << "'%ab%'";
    QTest::newRow("stars inside") << "a*b*c"
                                  << "a%b%c"
                                  << "'a%b%c'";
    // The first pair of stars is dropped before the text is checked for stars. That leaves ab,
    // which has none, so it gets a percent sign at both ends.
    QTest::newRow("double star removed") << "a**b"
                                         << "%ab%"
                                         << "'%ab%'";
    // Removing the pair leaves an empty text, and the two added percent signs are all that
    // remains. A lone star, in contrast, gives no pattern.
    QTest::newRow("two stars") << "**"
                               << "%%"
                               << "'%%'";
    // One star is left after the pair is removed, and it becomes the single percent sign.
    QTest::newRow("three stars") << "***"
                                 << "%"
                                 << "'%'";
    // Only one pair goes: a**b** becomes ab**, whose two stars turn into ab%%.
    QTest::newRow("only the first pair removed") << "a**b**"
                                                 << "ab%%"
                                                 << "'ab%%'";
    QTest::newRow("apostrophe doubled") << "it's"
                                        << "%it's%"
                                        << "'%it''s%'";
    QTest::newRow("apostrophes with star") << "o'n'*"
                                           << "o'n'%"
                                           << "'o''n''%'";
    // Every apostrophe within the text is doubled, so the database reads each pair as one
    // character and the literal ends only at the final quote. The words after it stay part of the
    // value searched for.
    QTest::newRow("quote cannot end the literal") << "x' or '1'='1"
                                                  << "%x' or '1'='1%"
                                                  << "'%x'' or ''1''=''1%'";
    QTest::newRow("statement text stays inside") << "'; drop table gagecheckout; --"
                                                 << "%'; drop table gagecheckout; --%"
                                                 << "'%''; drop table gagecheckout; --%'";
    QTest::newRow("non-ASCII kept") << "Müller"
                                    << "%Müller%"
                                    << "'%Müller%'";
}

void TestQueryBuilder::filterPatterns() {
    QFETCH(QString, filter);
    QFETCH(QString, pattern);
    QFETCH(QString, quoted);
    inputs.filter = filter;
    inputs.field = QStringLiteral("GageUser");

    QCOMPARE(builder->filterPattern(), pattern);
    // No grid column is set, so the order is by ID, with the DESC that init gave direction column
    // 0.
    QCOMPARE(builder->queryText(Change::Keep),
             kStart + "where GageUser LIKE " + quoted + orderPart("ID", "DESC"));
}

// A lone star stands for every entry, the ones without a value in the field too: the query
// has no condition, as after Clear.
void TestQueryBuilder::loneStarIsEveryEntry() {
    inputs.filter = QStringLiteral("*");
    inputs.field = QStringLiteral("GageUser");
    // QCOMPARE treats a null and an empty QString as equal, so this asks only for a pattern
    // without characters.
    QCOMPARE(builder->filterPattern(), QString());
    QCOMPARE(builder->queryText(Change::Keep),
             QStringLiteral("select * from gagecheckout  order by ID DESC"));
}

void TestQueryBuilder::firstFilterAfterStart() {
    inputs.filter = QStringLiteral("bob");
    inputs.field = QStringLiteral("GageUser");
    // The expected text is put together piece by piece and then compared with the full literal
    // below, so a blank lost between two pieces shows up.
    const QString expected = QStringLiteral("select * from gagecheckout ") +
                             QStringLiteral("where ") + QStringLiteral("GageUser") +
                             QStringLiteral(" LIKE ") + QStringLiteral("'%bob%'") +
                             QStringLiteral(" order by ") + QStringLiteral("ID") +
                             QStringLiteral(" ") + QStringLiteral("DESC");
    QCOMPARE(builder->queryText(Change::Keep), expected);
    QCOMPARE(
        expected,
        QStringLiteral("select * from gagecheckout where GageUser LIKE '%bob%' order by ID DESC"));
    // Asking for a text without a grid sort column leaves the direction column at its starting
    // value.
    QCOMPARE(directionColumn(), 0);
}

void TestQueryBuilder::emptyFilterHasNoWherePart() {
    inputs.filter.clear();
    QCOMPARE(builder->filterPattern(), QString());
    QCOMPARE(builder->queryText(Change::Keep),
             QStringLiteral("select * from gagecheckout  order by ID DESC")); // two blanks
}

// A field is accepted only if it equals a column's field exactly, letter case included. Anything
// else gives an empty name, so the selected text itself never gets into the query.
void TestQueryBuilder::filterFieldOnlyFromFixedItems_data() {
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("field");

    QTest::newRow("SerialNumber") << "SerialNumber"
                                  << "SerialNumber";
    QTest::newRow("GageUser") << "GageUser"
                              << "GageUser";
    QTest::newRow("nothing selected") << ""
                                      << "";
    QTest::newRow("a column's field") << "CheckOutTime"
                                      << "CheckOutTime";
    QTest::newRow("no column's field") << "Notes"
                                       << "";
    QTest::newRow("letter case differs") << "gageuser"
                                         << "";
    QTest::newRow("field with statement") << "GageUser LIKE '%' or 1=1 --"
                                          << "";
}

void TestQueryBuilder::filterFieldOnlyFromFixedItems() {
    QFETCH(QString, selected);
    QFETCH(QString, field);
    inputs.field = selected;
    inputs.filter = QStringLiteral("a");

    QCOMPARE(builder->selectedFilterField(), field);
    // A date column takes its filter as a span of time, not as LIKE, so the text expected below
    // does not apply to it.
    if (isDateField(field))
        return; // its own tests: tst_log_filters
    // Without a field the where part keeps its place with an empty name, which the database
    // rejects; the main window asks for a field before it gets this far.
    QCOMPARE(builder->queryText(Change::Keep),
             kStart + "where " + field + " LIKE '%a%'" + orderPart("ID", "DESC"));
}

// The texts stand in the order of the clicks, one for each. Toggling comes before the text is
// built, so the first click on a column turns DESC into ASC.
void TestQueryBuilder::headerClicks_data() {
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QStringList>("texts");

    const auto text = [](const char* field, const char* direction) {
        return kStart + orderPart(QLatin1String(field), QLatin1String(direction));
    };
    QTest::newRow("one column alternates")
        << QList<int>{1, 1, 1}
        << QStringList{text("GageUser", "ASC"), text("GageUser", "DESC"), text("GageUser", "ASC")};
    // The second click on column 1 gives DESC although column 2 was clicked in between, because
    // each column remembers its own direction.
    QTest::newRow("each column toggles its own entry")
        << QList<int>{1, 2, 1}
        << QStringList{text("GageUser", "ASC"), text("CheckOutTime", "ASC"),
                       text("GageUser", "DESC")};
    QTest::newRow("every column") << QList<int>{0, 1, 2, 3, 4, 5}
                                  << QStringList{
                                         text("SerialNumber", "ASC"), text("GageUser", "ASC"),
                                         text("CheckOutTime", "ASC"), text("CheckInTime", "ASC"),
                                         text("GageID", "ASC"),       text("ID", "ASC")};
    QTest::newRow("first and last column interleaved")
        << QList<int>{5, 0, 5, 0, 5}
        << QStringList{text("ID", "ASC"), text("SerialNumber", "ASC"), text("ID", "DESC"),
                       text("SerialNumber", "DESC"), text("ID", "ASC")};
}

void TestQueryBuilder::headerClicks() {
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, texts);
    // The loop indexes both lists with one counter, so lists of unequal length must fail here
    // first.
    QCOMPARE(clicks.size(), texts.size());

    for (int i = 0; i < clicks.size(); ++i) {
        // The click handler records the column, then the grid marks it as its sort column.
        builder->setDirectionColumn(clicks[i]);
        inputs.sortColumn = clicks[i];
        QCOMPARE(builder->queryText(Change::Toggle), texts[i]);
        QCOMPARE(directionColumn(), clicks[i]);
    }
}

void TestQueryBuilder::headerClickAppliesFilterText() {
    inputs.filter = QStringLiteral("an*");
    inputs.field = QStringLiteral("GageUser");
    // Only the grid's column is set, with no call to setDirectionColumn: building the text makes
    // column 2 the direction column and then toggles its DESC to ASC.
    inputs.sortColumn = 2;
    QCOMPARE(builder->queryText(Change::Toggle),
             QStringLiteral(
                 "select * from gagecheckout where GageUser LIKE 'an%' order by CheckOutTime ASC"));
}

void TestQueryBuilder::filterAndClearKeepDirection() {
    inputs.sortColumn = 3;
    QCOMPARE(builder->queryText(Change::Toggle), kStart + orderPart("CheckInTime", "ASC"));

    inputs.filter = QStringLiteral("x");
    // Keep reads the direction without flipping it, so setting and clearing a filter both leave
    // column 3 at ASC.
    QCOMPARE(builder->queryText(Change::Keep),
             kStart + "where SerialNumber LIKE '%x%'" + orderPart("CheckInTime", "ASC"));
    inputs.filter.clear();
    QCOMPARE(builder->queryText(Change::Keep), kStart + orderPart("CheckInTime", "ASC"));
    QCOMPARE(sortDirections()[3], QStringLiteral("ASC"));
}

void TestQueryBuilder::refreshOrdersByIdWithLastColumnsDirection() {
    inputs.sortColumn = 1;
    QCOMPARE(builder->queryText(Change::Toggle), kStart + orderPart("GageUser", "ASC"));

    // Refresh clears the grid's sort column but leaves the remembered directions alone.
    inputs.sortColumn = -1;
    inputs.filter = QStringLiteral("bob");
    inputs.field = QStringLiteral("GageUser");
    // The field and the direction come from different places: ID because the grid has no sort
    // column, ASC because column 1 is still the direction column. The entry of ID itself, number
    // 5, stays at DESC.
    QCOMPARE(builder->queryText(Change::Keep),
             kStart + "where GageUser LIKE '%bob%'" + orderPart("ID", "ASC"));
    QCOMPARE(directionColumn(), 1);
    QCOMPARE(sortDirections()[5], QStringLiteral("DESC"));

    // Without a grid sort column, a toggle works on the column recorded last.
    inputs.filter.clear();
    // The toggle flips entry 1 from ASC to DESC, although the query is ordered by ID.
    QCOMPARE(builder->queryText(Change::Toggle), kStart + orderPart("ID", "DESC"));
    QCOMPARE(sortDirections()[1], QStringLiteral("DESC"));
}

// With these numbers in place of a named change, the text ends in the blank after the field name,
// and no direction follows.
void TestQueryBuilder::otherFromClickLeavesDirectionOut_data() {
    QTest::addColumn<int>("fromClick");
    QTest::addColumn<int>("gridColumn");
    QTest::addColumn<QString>("text");

    QTest::newRow("0, no sort column") << 0 << -1 << kStart + " order by ID ";
    QTest::newRow("3, no sort column") << 3 << -1 << kStart + " order by ID ";
    QTest::newRow("-1, column 4") << -1 << 4 << kStart + " order by GageID ";
    QTest::newRow("INT_MAX, column 0") << INT_MAX << 0 << kStart + " order by SerialNumber ";
}

void TestQueryBuilder::otherFromClickLeavesDirectionOut() {
    QFETCH(int, fromClick);
    QFETCH(int, gridColumn);
    QFETCH(QString, text);
    inputs.sortColumn = gridColumn;
    // Plain auto makes a copy; a reference would show the later state and the comparison below
    // could not fail.
    const auto before = sortDirections();

    QCOMPARE(builder->queryText(static_cast<Change>(fromClick)), text);
    QCOMPARE(sortDirections(), before);
}

// Columns 0 to 6 have a field. Numbers on either side, up to the limits of int, give an empty
// name.
void TestQueryBuilder::columnFields_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("field");

    QTest::newRow("0") << 0 << "SerialNumber";
    QTest::newRow("1") << 1 << "GageUser";
    QTest::newRow("2") << 2 << "CheckOutTime";
    QTest::newRow("3") << 3 << "CheckInTime";
    QTest::newRow("4") << 4 << "GageID";
    QTest::newRow("5") << 5 << "ID";
    QTest::newRow("6") << 6 << "DaysOut";
    QTest::newRow("7") << 7 << "";
    QTest::newRow("-1") << -1 << "";
    QTest::newRow("INT_MIN") << INT_MIN << "";
    QTest::newRow("INT_MAX") << INT_MAX << "";
}

void TestQueryBuilder::columnFields() {
    QFETCH(int, column);
    QFETCH(QString, field);
    // A known starting value, so that a change made by the lookups can be noticed.
    builder->setDirectionColumn(3);

    QCOMPARE(LogQueryBuilder::fieldOfColumn(column), field);
    // sortedField goes through the same lookup only for a grid sort column.
    inputs.sortColumn = column;
    // A negative column counts as no sort column and falls back to ID. A number that is too large
    // counts as a sort column without a field, so its name is empty.
    QCOMPARE(builder->sortedField(), column < 0 ? QStringLiteral("ID") : field);
    QCOMPARE(directionColumn(), 3); // a lookup changes no sort state

    // A query text makes the grid's sort column the direction column, whatever its number.
    builder->queryText(Change::Omit);
    // The number is recorded even if no field belongs to it: 7 becomes the direction column, while
    // -1 leaves it at 3.
    QCOMPARE(directionColumn(), column < 0 ? 3 : column);
}

void TestQueryBuilder::nextDescOnEmptyEntry() {
    // Starts from empty entries. Only DESC turns into ASC; any other value, the empty one
    // included, turns into DESC, so two toggles give DESC and then ASC.
    builder->setSortDirections({});
    builder->setDirectionColumn(4);
    QCOMPARE(builder->toggleDirection(), QStringLiteral("DESC"));
    QCOMPARE(builder->toggleDirection(), QStringLiteral("ASC"));
    // Reading the current direction does not flip it, so it repeats the result of the last toggle.
    QCOMPARE(builder->currentDirection(), QStringLiteral("ASC"));
    // Letter case counts: "desc" is not "DESC".
    LogQueryBuilder::Directions directions = sortDirections();
    directions[4] = QStringLiteral("desc");
    builder->setSortDirections(directions);
    QCOMPARE(builder->toggleDirection(), QStringLiteral("DESC"));
    // Toggling column 4 has not touched the entry beside it.
    QCOMPARE(sortDirections()[3], QString());
}

void TestQueryBuilder::resetSetsEveryEntryToDesc() {
    // Empty, unknown and ordinary values are mixed to show that the reset overwrites each entry
    // whatever it held, and does not toggle it.
    builder->setSortDirections({"ASC", "", "ASC", "DESC", "x", ""});
    builder->setDirectionColumn(2);
    builder->resetSortDirections();
    for (const QString& direction : sortDirections())
        QCOMPARE(direction, QStringLiteral("DESC"));
    // The reset concerns the directions only; the direction column stays where it was.
    QCOMPARE(directionColumn(), 2);
}

void TestQueryBuilder::outOfRangeColumnsStayInsideDirections_data() {
    QTest::addColumn<int>("column");
    // 7 is the first number past the last column.
    QTest::newRow("7") << 7;
    QTest::newRow("-1") << -1;
    QTest::newRow("-2") << -2;
    QTest::newRow("INT_MAX") << INT_MAX;
    QTest::newRow("INT_MIN") << INT_MIN;
}

void TestQueryBuilder::outOfRangeColumnsStayInsideDirections() {
    QFETCH(int, column);
    // The entries alternate, so a toggle that landed on a wrong one would change the comparison
    // below.
    builder->setSortDirections({"ASC", "DESC", "ASC", "DESC", "ASC", "DESC"});
    const auto before = sortDirections();

    builder->setDirectionColumn(column);
    // Outside the range a toggle returns an empty text and writes nothing.
    QCOMPARE(builder->toggleDirection(), QString());
    QCOMPARE(builder->currentDirection(), QString());
    QCOMPARE(sortDirections(), before);

    // A grid reporting such a column orders by no field and changes no direction.
    if (column >= 0) {
        inputs.sortColumn = column;
        // Field and direction are both empty, which leaves the two blanks around them. Negative
        // numbers are left out here because they would order by ID.
        QCOMPARE(builder->queryText(Change::Toggle), kStart + " order by  ");
        QCOMPARE(builder->queryText(Change::Keep), kStart + " order by  ");
        QCOMPARE(directionColumn(), column);
    }
    QCOMPARE(sortDirections(), before);
}

// Two builders (two main windows) share no sort state, and a new one starts afresh.
void TestQueryBuilder::eachBuilderKeepsItsOwnSortState() {
    FakeInputs otherInputs;
    LogQueryBuilder other(otherInputs);
    other.resetSortDirections();
    inputs.sortColumn = 2;
    QCOMPARE(builder->queryText(Change::Toggle), kStart + orderPart("CheckOutTime", "ASC"));
    otherInputs.sortColumn = 4;
    QCOMPARE(other.queryText(Change::Toggle), kStart + orderPart("GageID", "ASC"));
    // Two toggles in a row on the other builder give ASC and then DESC; the checks below show that
    // neither reached the first one.
    QCOMPARE(other.queryText(Change::Toggle), kStart + orderPart("GageID", "DESC"));

    QCOMPARE(directionColumn(), 2);
    // Seven entries, one for each of columns 0 to 6, with only the clicked column 2 at ASC. The
    // extra parentheses keep the commas of the list from splitting the macro's arguments.
    QCOMPARE(sortDirections(),
             (LogQueryBuilder::Directions{"DESC", "DESC", "ASC", "DESC", "DESC", "DESC", "DESC"}));
    QCOMPARE(other.directionColumn(), 4);
    QCOMPARE(other.sortDirections()[2], QStringLiteral("DESC"));

    const FakeInputs laterInputs;
    // No reset is called on this one, so it shows the bare starting state: direction column 0 and
    // empty directions.
    const LogQueryBuilder later(laterInputs);
    QCOMPARE(later.directionColumn(), 0);
    QCOMPARE(later.sortDirections(), LogQueryBuilder::Directions{});
}

QTEST_APPLESS_MAIN(TestQueryBuilder)
#include "tst_query_builder.moc"
