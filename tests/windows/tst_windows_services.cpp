// The real Windows services: the all-users documents folder, the registry value in either
// view, the program's own path and version resource, and the entries in a real system menu and
// what choosing them does.
#include "data/identity/AppIdentity.h"
#include "data/identity/PlatformServices.h"
#include "data/identity/VersionResource.h"
#include "dialogs/AboutBox.h"
#include "dialogs/SettingsWindow.h"
#include "tests/support/ModalDriver.h"
#include "view/SystemMenu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <windows.h>

namespace {

const QString kMaker = QStringLiteral("Tervane Software Test");
const QString kProduct = QStringLiteral("Kalibrix");

// One registry value in one view, removed again when the guard goes.
class RegistryValue {
public:
    RegistryValue(QSettings::Format view, const QString& key, const QString& value)
        : settings_(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + kMaker, view) {
        settings_.setValue(kProduct + QLatin1Char('/') + key, value);
        settings_.sync();
    }
    ~RegistryValue() {
        settings_.remove(QString());
        settings_.sync();
    }

    QSettings::Status status() const { return settings_.status(); }

private:
    QSettings settings_;
};

// The text of each item of a native menu, with its command id.
QList<QPair<UINT, QString>> menuEntries(HMENU menu) {
    QList<QPair<UINT, QString>> entries;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE;
        info.dwTypeData = text;
        info.cch = 255;
        if (GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info))
            entries.append({info.wID, (info.fType & MFT_SEPARATOR)
                                          ? QStringLiteral("-")
                                          : QString::fromWCharArray(text)});
    }
    return entries;
}

} // namespace

class TestWindowsServices : public QObject {
    Q_OBJECT

private slots:
    // The user's roaming application data, where a user keeps settings that the program's
    // folder will not take; and a folder of the user's own takes new files.
    void userSettingsFolderInAppData() {
        const QString appData = qEnvironmentVariable("APPDATA");
        QVERIFY(!appData.isEmpty());
        const QString folder = realPlatformServices().userSettingsFolder(
            QStringLiteral("Tervane Software"), QStringLiteral("Korvel Viewer"));
        QCOMPARE(
            QDir::cleanPath(folder).toLower(),
            QDir::cleanPath(appData + QStringLiteral("/Tervane Software/Korvel Viewer")).toLower());
        QVERIFY(folder.endsWith(QStringLiteral("\\Korvel Viewer\\")));
        QTemporaryDir mine;
        QVERIFY(mine.isValid());
        QVERIFY(realPlatformServices().mayCreateFileIn(mine.path()));
        QVERIFY(!realPlatformServices().mayCreateFileIn(mine.filePath(QStringLiteral("none"))));
    }

    void documentsFolderExists() {
        QString folder;
        QVERIFY(realPlatformServices().commonDocumentsFolder(folder));
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        QVERIFY(!folder.endsWith(QLatin1Char('\\')));
    }

    void programPathIsThisProgram() {
        const QString path = realPlatformServices().programFilePath();
        QCOMPARE(QFileInfo(path).canonicalFilePath(),
                 QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        QCOMPARE(programFolder().right(1), QStringLiteral("\\"));
        QCOMPARE(pathDelimiter(), QStringLiteral("\\"));
    }

    void registryValueFromEitherView_data() {
        QTest::addColumn<bool>("in64");
        QTest::addColumn<bool>("in32");
        QTest::addColumn<QString>("expected");
        QTest::newRow("64-bit view only") << true << false << "D:\\Data64, shared";
        QTest::newRow("32-bit view only") << false << true << "D:\\Data32";
        QTest::newRow("both: the 64-bit view wins") << true << true << "D:\\Data64, shared";
        QTest::newRow("neither") << false << false << "";
    }

    void registryValueFromEitherView() {
        QFETCH(bool, in64);
        QFETCH(bool, in32);
        QFETCH(QString, expected);
        std::unique_ptr<RegistryValue> v64, v32;
        if (in64) {
            v64 = std::make_unique<RegistryValue>(QSettings::Registry64Format,
                                                  QStringLiteral("1.0/UserFilesPath"),
                                                  QStringLiteral("D:\\Data64, shared"));
            QCOMPARE(v64->status(), QSettings::NoError);
        }
        if (in32) {
            v32 = std::make_unique<RegistryValue>(QSettings::Registry32Format,
                                                  QStringLiteral("1.0/UserFilesPath"),
                                                  QStringLiteral("D:\\Data32"));
            QCOMPARE(v32->status(), QSettings::NoError);
        }
        QCOMPARE(realPlatformServices().machineSetting(kMaker, kProduct, QStringLiteral("1.0"),
                                                       QStringLiteral("UserFilesPath")),
                 expected);
    }

    // The data folder on a standard installation: the all-users documents folder, then
    // Tervane\Kalibrix\, with backslashes.
    void dataFolderOnAStandardInstallation() {
        QString documents;
        QVERIFY(realPlatformServices().commonDocumentsFolder(documents));
        const QString kalibrix = documents + QStringLiteral("\\Tervane\\Kalibrix");
        QVERIFY(QDir().mkpath(kalibrix));
        const QString folder =
            userFilesFolder(QStringLiteral("Tervane Software"), QStringLiteral("Kalibrix"),
                            QStringLiteral("Tervane"));
        QDir(documents + QStringLiteral("\\Tervane")).removeRecursively();
        QCOMPARE(folder, QDir::toNativeSeparators(kalibrix) + QLatin1Char('\\'));
    }

    void versionResourceOfThisProgram() {
        const QByteArray block = loadVersionResource(QCoreApplication::applicationFilePath());
        QVERIFY(!block.isEmpty());
        QString value;
        QVERIFY(findVersionValue(block, QStringLiteral("040904E4"), QStringLiteral("FileVersion"),
                                 value));
        QCOMPARE(value, QStringLiteral("1.0.1.3"));
        QVERIFY(findVersionValue(block, QStringLiteral("040904E4"), QStringLiteral("ProductName"),
                                 value));
        QCOMPARE(value, QStringLiteral("Korvel Viewer"));
        QVERIFY(!findVersionValue(block, QStringLiteral("040704E4"), QStringLiteral("FileVersion"),
                                  value));
    }

    // The entries go into the window's real system menu, after the window's own, with the
    // program's command ids.
    void entriesInTheRealSystemMenu() {
        QWidget window;
        window.resize(320, 200);
        const HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(window.winId()), FALSE);
        QVERIFY(menu != nullptr);
        const int before = GetMenuItemCount(menu);
        QVERIFY(before > 0);

        // The main window's list: its two entries, then the shown-entries commands after a
        // separator of their own.
        installSystemMenu(&window, QStringLiteral("about,settings,copyall,export"));
        installSystemMenu(&window, QStringLiteral("about,settings")); // the second does nothing
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const auto entries = menuEntries(menu);
        QCOMPARE(entries.size(), before + 6);
        QCOMPARE(entries.at(before).second, QStringLiteral("-"));
        QCOMPARE(entries.at(before + 1), (QPair<UINT, QString>(cmdAbout, "About...")));
        QCOMPARE(entries.at(before + 2), (QPair<UINT, QString>(cmdSettings, "Settings")));
        QCOMPARE(entries.at(before + 3).second, QStringLiteral("-"));
        QCOMPARE(entries.at(before + 4),
                 (QPair<UINT, QString>(cmdCopyAllEntries, "Copy all shown entries")));
        QCOMPARE(entries.at(before + 5),
                 (QPair<UINT, QString>(cmdExportEntries, "Export shown entries…")));

        // Choosing an entry posts WM_SYSCOMMAND with its id, as the menu itself does; the
        // program's window for it then opens modally.
        AboutBox about;
        SettingsWindow settings;
        const struct {
            int id;
            const char* shown;
        } choices[] = {{cmdAbout, "AboutBox"}, {cmdSettings, "SettingsWindow"}};
        for (const auto& choice : choices) {
            QString shownClass;
            ModalDriver driver;
            driver.onShown<QDialog>([&](QDialog* shown) {
                shownClass = QString::fromLatin1(shown->metaObject()->className());
                shown->close();
            });
            PostMessageW(reinterpret_cast<HWND>(window.winId()), WM_SYSCOMMAND,
                         static_cast<WPARAM>(choice.id), 0);
            QTRY_VERIFY_WITH_TIMEOUT(driver.seen(), 20000);
            QCOMPARE(shownClass, QLatin1String(choice.shown));
            QVERIFY(!driver.leftOpen());
        }

        // Alt+Space opens the same menu; stepping up in it until About... is lit, then Return,
        // opens the about box. The steps are posted from a timer the menu's own loop runs.
        const HWND hwnd = reinterpret_cast<HWND>(window.winId());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QString shownClass;
        ModalDriver driver;
        driver.onShown<QDialog>([&](QDialog* shown) {
            shownClass = QString::fromLatin1(shown->metaObject()->className());
            shown->close();
        });
        static struct {
            HMENU menu;
            HWND owner;
            int steps;
        } walk;
        walk = {menu, hwnd, 0};
        const auto stepToAbout = [](HWND, UINT, UINT_PTR timer, DWORD) {
            if (GetMenuState(walk.menu, cmdAbout, MF_BYCOMMAND) & MF_HILITE) {
                KillTimer(nullptr, timer);
                PostMessageW(walk.owner, WM_KEYDOWN, VK_RETURN, 1);
            } else if (++walk.steps > 20) {
                KillTimer(nullptr, timer);
                PostMessageW(walk.owner, WM_KEYDOWN, VK_ESCAPE, 1);
            } else {
                PostMessageW(walk.owner, WM_KEYDOWN, VK_UP, 1);
            }
        };
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, stepToAbout);
        QVERIFY(timer != 0);
        PostMessageW(hwnd, WM_SYSKEYDOWN, VK_SPACE, 0x20000001); // the Alt key is down
        QTRY_VERIFY_WITH_TIMEOUT(driver.seen(), 20000);
        QCOMPARE(shownClass, QLatin1String("AboutBox"));
        QVERIFY(!driver.leftOpen());
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(TestWindowsServices)
#include "tst_windows_services.moc"
