// The document launcher where there is no Windows shell: what reaches the desktop's URL
// handler, and the shell-style results (above 32 on success, 2 on failure).
#include "view/DocumentLauncher.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// Calls openDocument with a URL opener that records what it is given and answers as the row says.
// Local paths and file URLs must both arrive as the same file URL, while a missing file or an
// empty text must never reach the opener. The number returned then tells success, 33, from
// failure, 2, and a refusal by the opener counts as failure even though the URL was passed on.
class TestShellOpen : public QObject {
    Q_OBJECT

private slots:
    // The opener set in a test refers to that test's local variables, so it must be gone before
    // the next one runs.
    void cleanup() { setUrlOpener({}); }

    void open_data() {
        QTest::addColumn<QString>("target"); // "@file" / "@missing": in the temporary folder
        QTest::addColumn<bool>("accepted");  // the URL handler's answer
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("opened"); // "@file": its file URL; empty: nothing opened
        QTest::newRow("existing file") << "@file" << true << 33 << "@file";
        QTest::newRow("handler refuses") << "@file" << false << 2 << "@file";
        QTest::newRow("missing file") << "@missing" << true << 2 << "";
        QTest::newRow("file URL") << "@fileurl" << true << 33 << "@file";
        QTest::newRow("empty text") << "" << true << 2 << "";
        QTest::newRow("web address")
            << "https://www.tervane.com/help" << true << 33 << "https://www.tervane.com/help";
    }

    void open() {
        QFETCH(QString, target);
        QFETCH(bool, accepted);
        QFETCH(int, result);
        QFETCH(QString, opened);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("Kalibrix.htm"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Turns the marks of the table into paths, which are known only once this run's temporary
        // folder exists.
        const auto resolve = [&](const QString& text) {
            if (text == QLatin1String("@file"))
                return file;
            if (text == QLatin1String("@fileurl"))
                return QUrl::fromLocalFile(file).toString();
            if (text == QLatin1String("@missing"))
                return folder.filePath(QStringLiteral("missing.chm"));
            return text;
        };

        QList<QUrl> urls;
        setUrlOpener([&](const QUrl& url) {
            urls << url;
            return accepted;
        });
        QCOMPARE(openDocument(resolve(target)), result);
        QList<QUrl> expected;
        if (opened == QLatin1String("@file"))
            expected << QUrl::fromLocalFile(file);
        else if (!opened.isEmpty())
            expected << QUrl(opened);
        QCOMPARE(urls, expected);
    }
};

QTEST_MAIN(TestShellOpen)
#include "tst_shell_open.moc"
