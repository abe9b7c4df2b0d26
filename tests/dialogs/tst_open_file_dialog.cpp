// The file-open dialog routine: the filter text and default extension it builds, how they
// reach QFileDialog, and what a confirmed or cancelled dialog leaves in the result.
#include "dialogs/OpenFileDialog.h"

#include "tests/support/ModalDriver.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>

namespace {

// Carries the title in and the window out through the single LPARAM that EnumWindows passes on.
// The callback must be a plain function pointer, so its lambda cannot capture anything.
struct Found {
    const wchar_t* title;
    HWND window = nullptr;
};

// The system's own file dialog with this title, once this process shows it.
HWND nativeDialog(const wchar_t* title) {
    Found found{title};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* f = reinterpret_cast<Found*>(param);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            // The count of 63 includes the closing zero, so at most 62 characters of a title are
            // compared.
            wchar_t text[64] = {};
            GetWindowTextW(window, text, 63);
            // The process check keeps a window of the same title in another program from being
            // taken for ours.
            if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
                wcscmp(text, f->title) == 0) {
                f->window = window;
                // FALSE ends the enumeration, so the first match is the one kept.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    // Null while the dialog is not up yet; the caller polls until it gets a window.
    return found.window;
}

// Types `path` into the dialog's file name box and presses Open, as a user would.
bool pickInNativeDialog(HWND dialog, const QString& path) {
    HWND edit = nullptr;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM param) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(child, name, 15);
            // EnumChildWindows also visits nested children, so the box is found however deep it
            // lies. Hidden edit controls are passed over.
            if (_wcsicmp(name, L"Edit") != 0 || !IsWindowVisible(child))
                return TRUE;
            *reinterpret_cast<HWND*>(param) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&edit));
    if (edit == nullptr)
        return false;
    // SendMessageW returns only after the box has taken the text, so the temporary string lives
    // long enough.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.toStdWString().c_str()));
    // Posted and not sent, so this returns at once and the dialog handles the command later from
    // its own message loop.
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return true;
}

} // namespace
#endif

class TestOpenFileDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and data row, failed ones too. It drops runners
    // that hold references to a finished test's locals, and lets the real-dialog tests get the
    // real dialog.
    void cleanup() { setFileDialogRunner({}); }

    void filterText_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("extensions");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("defaultExt");

        // The filter text is a chain of name|pattern pairs, and this pair ends it in each row.
        const QString all = QStringLiteral("All Files (*.*)|*.*");
        QTest::newRow("one extension") << "Database"
                                       << "mdb"
                                       << "Database Files (*.mdb)|*.mdb|" + all << "mdb";
        QTest::newRow("one extension with point") << "Database"
                                                  << ".mdb"
                                                  << "Database Files (*.mdb)|*.mdb|" + all << "mdb";
        // A single extension loses its first point in the default, so ".mdb" gives "mdb". In a
        // comma list the default is the first entry as written, here ".mdb", although the patterns
        // lose the point either way.
        QTest::newRow("comma list keeps the point in the default")
            << "Access"
            << ".mdb,.accdb"
            << "Access Files (*.mdb)|*.mdb|Access Files (*.accdb)|*.accdb|" + all << ".mdb";
        QTest::newRow("blanks after commas are skipped")
            << "Access"
            << ".mdb, .accdb"
            << "Access Files (*.mdb)|*.mdb|Access Files (*.accdb)|*.accdb|" + all << ".mdb";
        // "*." is put before what is left once the first point is gone: "*.mdb" becomes "*mdb" and
        // then "*.*mdb".
        QTest::newRow("only the first point goes")
            << "Database"
            << "*.mdb"
            << "Database Files (*.*mdb)|*.*mdb|" + all << "*mdb";
        QTest::newRow("first point of a longer extension")
            << "Backup"
            << "a.b.c"
            << "Backup Files (*.ab.c)|*.ab.c|" + all << "ab.c";
        QTest::newRow("the settings window's pick") << "Database"
                                                    << "*"
                                                    << "Database Files (*.*)|*.*|" + all << "*";
        QTest::newRow("empty extensions mean *") << "Database"
                                                 << ""
                                                 << "Database Files (*.*)|*.*|" + all << "*";
        // Without a description only the all-files pair remains, but the default extension is
        // still worked out.
        QTest::newRow("empty description, one extension") << ""
                                                          << "mdb" << all << "mdb";
        // With no description the list is not split, so the default is the whole text
        // ".mdb,.accdb" and not its first entry.
        QTest::newRow("empty description, comma list") << ""
                                                       << ".mdb,.accdb" << all << ".mdb,.accdb";
        QTest::newRow("empty description and extensions") << ""
                                                          << "" << all << "*";
        QTest::newRow("quoted entry keeps its blank")
            << "Access"
            << "\"my db\",mdb"
            << "Access Files (*.my db)|*.my db|Access Files (*.mdb)|*.mdb|" + all << "my db";
        // Once a comma makes the text a list, a blank outside quotes separates entries too, so "my
        // db,mdb" gives three.
        QTest::newRow("unquoted blank splits the entry")
            << "Access"
            << "my db,mdb"
            << "Access Files (*.my)|*.my|Access Files (*.db)|*.db|Access Files (*.mdb)|*.mdb|" + all
            << "my";
        // With no comma the text is not treated as a list, and the blank stays in the pattern.
        QTest::newRow("blank without a comma is one extension")
            << "Access"
            << "my db"
            << "Access Files (*.my db)|*.my db|" + all << "my db";
    }

    void filterText() {
        QFETCH(QString, description);
        QFETCH(QString, extensions);
        QFETCH(QString, filter);
        QFETCH(QString, defaultExt);
        const OpenDialogFilter built = buildOpenDialogFilter(description, extensions);
        QCOMPARE(built.filter, filter);
        QCOMPARE(built.defaultExtension, defaultExt);
    }

    void commaText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("entries");
        // Covers the splitting rules by themselves, including cases the filter rows above leave
        // out.
        QTest::newRow("plain") << "a,b" << QStringList{"a", "b"};
        QTest::newRow("empty entry kept") << "a,,b" << QStringList{"a", "", "b"};
        // A comma at the end opens one more entry, an empty one, whereas the empty text further
        // down gives no entries at all.
        QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
        QTest::newRow("blanks around") << "  a , b  " << QStringList{"a", "b"};
        QTest::newRow("quoted blank") << " \"x y\" , z" << QStringList{"x y", "z"};
        // Two quotes inside a quoted entry stand for one quote character.
        QTest::newRow("doubled quote") << "\"a\"\"b\",c" << QStringList{"a\"b", "c"};
        // A quote that is not closed runs to the end of the text.
        QTest::newRow("unterminated quote") << "a,\"open end" << QStringList{"a", "open end"};
        QTest::newRow("empty") << "" << QStringList{};
        // The zero is added as a QChar because a plain literal would end at it. The text after the
        // zero, ",c", must not appear in the entries.
        QTest::newRow("zero ends the text")
            << QString("a,b") + QChar(0) + QString(",c") << QStringList{"a", "b"};
    }

    void commaText() {
        QFETCH(QString, text);
        QFETCH(QStringList, entries);
        QCOMPARE(splitCommaText(text), entries);
    }

    void qtFilters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("qtFilters");
        // In Qt's patterns "*.*" matches only names that contain a point, so it is turned into
        // "*", which also lists files without an extension.
        QTest::newRow("*.* matches every file")
            << "Database Files (*.*)|*.*|All Files (*.*)|*.*"
            << QStringList{"Database Files (*.*) (*)", "All Files (*.*) (*)"};
        QTest::newRow("plain pattern")
            << "Access Files (*.mdb)|*.mdb|All Files (*.*)|*.*"
            << QStringList{"Access Files (*.mdb) (*.mdb)", "All Files (*.*) (*)"};
        // Qt separates patterns by blanks, so a blank inside one becomes "?", which matches any
        // single character, a blank included.
        QTest::newRow("blank in a pattern")
            << "Access Files (*.my db)|*.my db" << QStringList{"Access Files (*.my db) (*.my?db)"};
        // Semicolons separate patterns in the incoming text and become blanks in Qt's form.
        QTest::newRow("several patterns")
            << "Access|*.mdb;*.accdb" << QStringList{"Access (*.mdb *.accdb)"};
        // "B" is the first half of a pair whose pattern is absent, so it yields no filter.
        QTest::newRow("name without pattern is dropped")
            << "A (*.a)|*.a|B" << QStringList{"A (*.a) (*.a)"};
    }

    void qtFilters() {
        QFETCH(QString, filter);
        QFETCH(QStringList, qtFilters);
        QCOMPARE(qtNameFilters(filter), qtFilters);
    }

    // What the dialog is set up with, and what a confirmed or cancelled run leaves.
    void dialogSetUp_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("extensions");
        QTest::addColumn<QStringList>("shownFilters");
        QTest::addColumn<QString>("defaultSuffix");
        QTest::addColumn<QStringList>("listedPatterns"); // of the preselected entry
        // The extension "*" must leave the default suffix empty, whereas ".mdb,.accdb" in the next
        // row gives "mdb", without the point that buildOpenDialogFilter keeps.
        QTest::newRow("settings window")
            << "Database"
            << "Database"
            << "*" << QStringList{"Database Files (*.*)", "All Files (*.*)"} << ""
            << QStringList{"*"};
        QTest::newRow("access list")
            << "Open log"
            << "Access"
            << ".mdb,.accdb"
            << QStringList{"Access Files (*.mdb)", "Access Files (*.accdb)", "All Files (*.*)"}
            << "mdb" << QStringList{"*.mdb"};
    }

    void dialogSetUp() {
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, extensions);
        QFETCH(QStringList, shownFilters);
        QFETCH(QString, defaultSuffix);
        QFETCH(QStringList, listedPatterns);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());

        bool ran = false;
        // The runner stands in for showing the dialog. It receives the dialog already set up,
        // writes the chosen path and returns true for confirmed or false for cancelled.
        setFileDialogRunner([&](QFileDialog& dialog, QString& picked) {
            ran = true;
            // A failing QCOMPARE executes a plain return, which a lambda that returns bool cannot
            // contain. This inner lambda returns nothing, so it can hold the checks, and the
            // runner still goes on to return true.
            [&] {
                QCOMPARE(dialog.windowTitle(), title);
                QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
#ifdef Q_OS_WIN
                // The system's dialog gets each filter whole and shows its name, the text
                // before the patterns; it lists the files the first filter's patterns match.
                QStringList shown;
                // The last " (" is the right place to cut because the name has brackets of its
                // own: "Database Files (*.*) (*)" becomes "Database Files (*.*)".
                for (const QString& filter : dialog.nameFilters())
                    shown << filter.left(filter.lastIndexOf(QStringLiteral(" (")));
                QCOMPARE(shown, shownFilters);
                const QString selected = dialog.selectedNameFilter();
                QCOMPARE(selected, dialog.nameFilters().value(0));
                const int open = selected.lastIndexOf(QLatin1Char('('));
                // Takes the text after the last bracket, drops the closing one and splits at
                // blanks: "Access Files (*.mdb) (*.mdb)" leaves "*.mdb".
                QCOMPARE(selected.mid(open + 1).chopped(1).split(QLatin1Char(' ')), listedPatterns);
                QCOMPARE(dialog.defaultSuffix(), defaultSuffix);
                // Canonical paths are compared because the temporary folder may be reached through
                // a link or written in another form.
                QCOMPARE(QDir(dialog.directory()).canonicalPath(),
                         QDir(folder.path()).canonicalPath());
#else
                QCOMPARE(dialog.selectedNameFilter(), shownFilters.value(0));
                // The files listed are those the preselected entry's patterns match.
                auto* files = dialog.findChild<QFileSystemModel*>();
                // Qt's own dialog lists its files through this model; the pointer is checked
                // before it is used.
                QVERIFY(files);
                QCOMPARE(files->nameFilters(), listedPatterns);
                QCOMPARE(dialog.defaultSuffix(), defaultSuffix);
                QCOMPARE(QDir(dialog.directory()).canonicalPath(),
                         QDir(folder.path()).canonicalPath());
                // The user sees the shown names alone.
                auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                QVERIFY(types);
                QStringList shown;
                for (int i = 0; i < types->count(); ++i)
                    shown << types->itemText(i);
                QCOMPARE(shown, shownFilters);
#endif
            }();
            // No such file is needed: the runner's path is expected back unchanged.
            picked = QStringLiteral("/data/picked.mdb");
            return true;
        });
        QString result;
        openFileDialog(title, description, extensions, folder.path(), result);
        // Without this check the test could pass with none of the runner's comparisons made.
        QVERIFY(ran);
        QCOMPARE(result, QStringLiteral("/data/picked.mdb"));
    }

    void cancelLeavesResult() {
        setFileDialogRunner([](QFileDialog&, QString& picked) {
            // A path is written although the run counts as cancelled, to prove that the return
            // value decides and that this path is dropped.
            picked = QStringLiteral("/ignored.mdb");
            return false;
        });
        QString result = QStringLiteral("as it was");
        openFileDialog(QString(), QStringLiteral("Database"), QStringLiteral("*"), QString(),
                       result);
        QCOMPARE(result, QStringLiteral("as it was"));
    }

    // The real modal dialog: a picked file (here one without extension) comes back with its
    // full path.
    void realDialogPicksFile() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("checkedout"));
        QFile file(path);
        // The file must exist before the dialog opens, since a dialog for opening files refuses
        // names it cannot find.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

#ifdef Q_OS_WIN
        // The system's own dialog: found by its title, then used through its controls.
        bool picked = false;
        QTimer poll;
        // openFileDialog does not return while the dialog is up, so the timer does the work from
        // inside the dialog's message loop.
        connect(&poll, &QTimer::timeout, [&] {
            if (HWND dialog = nativeDialog(L"Database")) {
                // Stopped first, so that a later tick cannot enter the path a second time.
                poll.stop();
                picked = pickInNativeDialog(dialog, QDir::toNativeSeparators(path));
            }
        });
        // Has to be started before the call below, which blocks.
        poll.start(50);
        QString result;
        openFileDialog(QStringLiteral("Database"), QStringLiteral("Database"), QStringLiteral("*"),
                       folder.path(), result);
        QVERIFY(picked);
        // On Windows the result is expected with backslashes, whereas folder.filePath builds the
        // path with forward slashes.
        QCOMPARE(result, QDir::toNativeSeparators(path));
#else
        ModalDriver driver;
        driver.onShown<QDialog>([&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(files);
            // The file is selected before accept, which takes the current selection as the answer.
            files->selectFile(path);
            dialog->accept();
        });
        QString result;
        openFileDialog(QStringLiteral("Database"), QStringLiteral("Database"), QStringLiteral("*"),
                       folder.path(), result);
        QVERIFY(driver.seen());
        QVERIFY(!driver.leftOpen());
        // Equality also shows that no extension was added to "checkedout".
        QCOMPARE(result, path);
#endif
    }

    void realDialogCancelled() {
        ModalDriver driver;
        driver.onShown<QDialog>([](QDialog* dialog) {
            QVERIFY(qobject_cast<QFileDialog*>(dialog));
            dialog->reject();
        });
        QString result;
        openFileDialog(QStringLiteral("Database"), QStringLiteral("Database"), QStringLiteral("*"),
                       QString(), result);
        QVERIFY(driver.seen());
        // The result was empty before the call, and a rejected dialog must leave it so.
        QVERIFY(result.isEmpty());
    }
};

QTEST_MAIN(TestOpenFileDialog)
#include "tst_open_file_dialog.moc"
