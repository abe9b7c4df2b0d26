// The about box: its texts from appIdentity and the version values (embedded or not), the
// animations started by every showing and stopped by every closing, and its modal result.
#include "dialogs/AboutBox.h"

#include "data/identity/AppIdentity.h"
#include "data/identity/PlatformServices.h"
#include "dialogs/FloatAnimation.h"
#include "dialogs/GaussianBlurEffect.h"
#include "dialogs/OverhangLayout.h"
#include "dialogs/StarRingImage.h"
#include "tests/support/AccessibleControls.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/VersionBlock.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryFile>
#include <QtTest>
#include <memory>

namespace {

// Real platform services, except for the program file.
class ProgramFileServices : public AppPlatformServices {
public:
    explicit ProgramFileServices(QString file) : file_(std::move(file)) {}
    bool commonDocumentsFolder(QString& folder) const override {
        return realPlatformServices().commonDocumentsFolder(folder);
    }
    QString machineSetting(const QString& maker, const QString& product, const QString& subKey,
                           const QString& valueName) const override {
        return realPlatformServices().machineSetting(maker, product, subKey, valueName);
    }
    // The one answer that is not passed on to the real services. It lets a test point the version
    // lookup at a file of its own choosing.
    QString programFilePath() const override { return file_; }
    bool folderExists(const QString& path) const override {
        return realPlatformServices().folderExists(path);
    }

private:
    QString file_;
};

} // namespace

// Each test builds its own box and calls initialize() before looking at it. What the tests share
// is global: appIdentity, the version resource loader and the aboutBox pointer.
class TestAboutBox : public QObject {
    Q_OBJECT

private slots:
    void init() {
        appIdentity.productName = QStringLiteral("Korvel Viewer (identity)");
        appIdentity.version = QStringLiteral("7.7.7.7");
        appIdentity.webAddress = QStringLiteral("https://www.tervane.com");
    }
    // The loader set in texts() would outlive its row. Clearing it here works even when a failed
    // check has left the test early, and embeddedValues() needs it gone to read real files.
    void cleanup() { setVersionResourceLoader({}); }

    // Name and version fall back separately. Without a resource both come from appIdentity. With
    // one, a missing or empty description gives the fixed name "Korvel Viewer", not the identity's
    // name, while a missing or empty file version still gives the identity's version.
    void texts_data() {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("appVersion");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("versionLine");

        const QString table = QStringLiteral("040904E4");
        QTest::newRow("no version resource") << QByteArray() << "7.7.7.7"
                                             << "Korvel Viewer (identity)"
                                             << "Ver.  7.7.7.7";
        QTest::newRow("no version resource, no identity version") << QByteArray() << ""
                                                                  << "Korvel Viewer (identity)"
                                                                  << "Ver.  ";
        QTest::newRow("description and version")
            << versionBlock(table, {"FileDescription", "Gage Log", "FileVersion", "1.0.1.3"})
            << "7.7.7.7"
            << "Gage Log"
            << "Ver.  1.0.1.3";
        QTest::newRow("empty description")
            << versionBlock(table, {"FileDescription", "", "FileVersion", "1.0.1.3"}) << "7.7.7.7"
            << "Korvel Viewer"
            << "Ver.  1.0.1.3";
        QTest::newRow("missing description")
            << versionBlock(table, {"FileVersion", "2.0"}) << "7.7.7.7"
            << "Korvel Viewer"
            << "Ver.  2.0";
        QTest::newRow("empty file version falls back")
            << versionBlock(table, {"FileDescription", "Gage Log", "FileVersion", ""}) << "7.7.7.7"
            << "Gage Log"
            << "Ver.  7.7.7.7";
        QTest::newRow("both versions empty")
            << versionBlock(table, {"FileDescription", "Gage Log"}) << ""
            << "Gage Log"
            << "Ver.  ";
        // A resource is present here, so the product is the fixed name and not the identity's, yet
        // neither value of the foreign table is shown.
        QTest::newRow("only another language's table")
            << versionBlock(QStringLiteral("040704E4"),
                            {"FileDescription", "Protokoll", "FileVersion", "3.0"})
            << "7.7.7.7"
            << "Korvel Viewer"
            << "Ver.  7.7.7.7";
    }

    void texts() {
        QFETCH(QByteArray, block);
        QFETCH(QString, appVersion);
        QFETCH(QString, product);
        QFETCH(QString, versionLine);
        appIdentity.version = appVersion;
        // The block is captured by value because the loader stays installed after this function
        // returns. It ignores the path, so the row's block is served for whichever program file is
        // asked about.
        setVersionResourceLoader([block](const QString&) { return block; });
        AboutBox box;
        box.initialize();
        QCOMPARE(box.productLabel->text(), product);
        QCOMPARE(box.versionLabel->text(), versionLine);
        QCOMPARE(box.webAddressLabel->text(), QStringLiteral("https://www.tervane.com"));
        QCOMPARE(box.buildDateLabel->text(), QStringLiteral("09/29/2020"));
        QVERIFY(!box.makerLabel->text().isEmpty());
        QVERIFY(!box.noticeLabel->text().isEmpty());
        QCOMPARE(box.windowTitle(), QStringLiteral("About"));
        QCOMPARE(box.size(), QSize(305, 273));
    }

    // The values the build embeds in a program file, read from the file itself; and a file
    // without them.
    void embeddedValues() {
        {
            AboutBox box; // this test program carries the program's version values
            box.initialize();
            // init() has set other identity values, so these two texts can only come from the
            // embedded ones.
            QCOMPARE(box.productLabel->text(), QStringLiteral("Korvel Viewer"));
            QCOMPARE(box.versionLabel->text(), QStringLiteral("Ver.  1.0.1.3"));
        }
        // Closing flushes the text to disk but keeps the file, which is removed when this object
        // goes out of scope. It is declared before the services and the box so that it outlives
        // both.
        QTemporaryFile plain;
        QVERIFY(plain.open());
        plain.write("no version values here");
        plain.close();
        const ProgramFileServices services(plain.fileName());
        const ScopedPlatformServices scoped(services);
        AboutBox box;
        box.initialize();
        QCOMPARE(box.productLabel->text(), QStringLiteral("Korvel Viewer (identity)"));
        QCOMPARE(box.versionLabel->text(), QStringLiteral("Ver.  7.7.7.7"));
    }

    // Before the first showing only the rotation runs, and the text block is out of sight.
    void createdState() {
        AboutBox box;
        box.initialize();
        // The global pointer already refers to this box although it has not been shown yet.
        QCOMPARE(aboutBox, &box);
        QVERIFY(box.rotation->isEnabled() && box.rotation->isRunning());
        QVERIFY(!box.blurPulse->isEnabled() && !box.blurPulse->isRunning());
        QVERIFY(!box.textSlide->isEnabled() && !box.textSlide->isRunning());
        QVERIFY(!box.starRingBlur->isEnabled());
        QCOMPARE(box.textBlock->position().y(), 280.0);
        // textBlock's top lies below the client area.
        QVERIFY(box.textBlock->position().y() > box.height());
    }

    void showAndClose_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close button") << "button";
        QTest::newRow("title bar close") << "close";
        QTest::newRow("Escape") << "escape";
    }

    // Every showing starts the blur pulse and slides the text block in from below; every
    // closing stops all animations and disables the blur.
    void showAndClose() {
        QFETCH(QString, how);
        AboutBox box;
        box.initialize();
        // The same box is shown twice because the second showing starts from what the first
        // closing left behind: stopped animations, a disabled blur and a text block resting at 50.
        // The start values checked below therefore prove a real restart.
        for (int showing = 1; showing <= 2; ++showing) {
            // Checked before any event runs, so no animation frame has moved them yet.
            box.show();
            QVERIFY(box.starRingBlur->isEnabled());
            for (FloatAnimation* animation : {box.rotation, box.blurPulse, box.textSlide})
                QVERIFY2(animation->isRunning(), qPrintable(animation->objectName()));
            if (showing == 2) // at the first showing the rotation is already under way
                QCOMPARE(box.starRing->rotationAngle(), 0.0);
            QCOMPARE(box.textBlock->position().y(), 280.0);
            QCOMPARE(box.starRingBlur->blurAmount(), 0.0);

            // Jumping to a time avoids waiting for the animation. Half of the 2000 ms covers half
            // of the way from 280 to 50: 280 - 115 = 165.
            box.textSlide->setCurrentTime(1000);
            QCOMPARE(box.textBlock->position().y(), 165.0);
            box.textSlide->setCurrentTime(2000);
            QCOMPARE(box.textBlock->position().y(), 50.0);
            QVERIFY(!box.textSlide->isRunning()); // it slides once and stays

            if (how == QLatin1String("button"))
                QTest::mouseClick(box.closeButton, Qt::LeftButton);
            else if (how == QLatin1String("close"))
                box.close();
            else
                QTest::keyClick(&box, Qt::Key_Escape);
            QVERIFY(!box.isVisible());
            // All three ways of closing must give the same result, 2, which differs from the 0
            // QDialog uses for a rejected dialog.
            QCOMPARE(box.result(), 2);
            QVERIFY(!box.starRingBlur->isEnabled());
            for (FloatAnimation* animation : {box.rotation, box.blurPulse, box.textSlide}) {
                QVERIFY2(!animation->isEnabled(), qPrintable(animation->objectName()));
                QVERIFY2(!animation->isRunning(), qPrintable(animation->objectName()));
            }
        }
    }

    // Its one control, Close, is named and described for a screen reader.
    void screenReaderNames() {
        AboutBox box;
        box.initialize();
        box.show();
        QCOMPARE(unnamedControls(&box), QStringList());
        // The exact list also fails when a control is added or the button is renamed, so such a
        // change has to be made here as well.
        QCOMPARE(accessibleControls(&box), QStringList{"Button closeButton 'Close'"});
        box.close();
    }

    void modalResult() {
        AboutBox box;
        box.initialize();
        ModalDriver driver;
        // exec() does not return until the box is closed, so the click must be registered before
        // that call.
        driver.onShown<AboutBox>(
            [](AboutBox* shown) { QTest::mouseClick(shown->closeButton, Qt::LeftButton); });
        QCOMPARE(box.exec(), 2);
        QVERIFY(driver.seen());
        QVERIFY(!driver.leftOpen());
    }

    // The curves: a turn in 12 s, looping; the blur 0 -> 3 in 4 s (sinusoidal) and back.
    void animationCurves_data() {
        // The number counts from 1 in the order of the array in animationCurves(): rotation, blur
        // pulse, text slide.
        QTest::addColumn<int>("animation");
        QTest::addColumn<int>("ms");
        QTest::addColumn<double>("value");
        QTest::newRow("turn start") << 1 << 0 << 0.0;
        QTest::newRow("turn quarter") << 1 << 3000 << 90.0;
        // 18000 ms is one full turn of 12000 plus 6000, half of the next turn, hence 180 degrees
        // and not 540.
        QTest::newRow("turn second round") << 1 << 12000 + 6000 << 180.0;
        QTest::newRow("blur start") << 2 << 0 << 0.0;
        // Half of the 4000 ms rise gives 1 - cos(45 degrees), about 0.293, times 3, so about
        // 0.879. A linear curve would give 1.5.
        QTest::newRow("blur sine half way") << 2 << 2000 << 3.0 * (1.0 - std::cos(M_PI / 4));
        QTest::newRow("blur top") << 2 << 4000 << 3.0;
        // 2000 ms into the way back the curve is run in reverse, so the value equals the one at
        // 2000 ms.
        QTest::newRow("blur back the same way") << 2 << 6000 << 3.0 * (1.0 - std::cos(M_PI / 4));
        QTest::newRow("blur next round") << 2 << 8000 << 0.0;
        QTest::newRow("slide start") << 3 << 0 << 280.0;
        QTest::newRow("slide end") << 3 << 2000 << 50.0;
        QTest::newRow("slide stays") << 3 << 5000 << 50.0;
    }

    void animationCurves() {
        QFETCH(int, animation);
        QFETCH(int, ms);
        QFETCH(double, value);
        AboutBox box;
        box.initialize();
        FloatAnimation* animations[] = {box.rotation, box.blurPulse, box.textSlide};
        // valueAt() is asked for a time directly, so the box is never shown and no event loop has
        // to run.
        const qreal actual = animations[animation - 1]->valueAt(ms);
        // The tolerance is absolute because several expected values are 0, where a relative
        // comparison would accept nothing but an exact 0.
        QVERIFY2(qAbs(actual - value) < 1e-6, qPrintable(QString::number(actual)));
    }

    // Twelve yellow stars on black: the centre and corners are black, the ring is not.
    void starRing() {
        const QImage picture = starRingPicture(800);
        QCOMPARE(picture.size(), QSize(800, 800));
        QCOMPARE(picture.pixelColor(400, 400), QColor(Qt::black));
        QCOMPARE(picture.pixelColor(5, 5), QColor(Qt::black));
        // The stars' centres lie 800 * 0.24 = 192 from the middle and their tips reach 800 * 0.045
        // = 36 further, so the ring covers 156 to 228. At 150 this point is just inside it.
        QCOMPARE(picture.pixelColor(400, 400 - 150), QColor(Qt::black)); // between ring and centre
        int starCentres = 0;
        for (int i = 0; i < 12; ++i) {
            const qreal angle = qDegreesToRadians(30.0 * i);
            // Rounding to whole pixels cannot miss a star: its notches are still about 13.75
            // pixels from its centre.
            const QColor c = picture.pixelColor(qRound(400 + 192 * std::cos(angle)),
                                                qRound(400 + 192 * std::sin(angle)));
            // Loose limits around the brush colour, whose red, green and blue are 255, 204 and 0;
            // black fails the first of them.
            if (c.red() > 200 && c.green() > 150 && c.blue() < 80)
                ++starCentres;
        }
        QCOMPARE(starCentres, 12);
    }
};

QTEST_MAIN(TestAboutBox)
#include "tst_about_box.moc"
