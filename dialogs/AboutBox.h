// The about box: product name, maker, notice, version, web address and build date over a
// turning ring of stars whose blur pulses; the text block slides in at every showing.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <functional>

class FloatAnimation;
class GaussianBlurEffect;
class OverhangLayout;
class QLabel;
class QPushButton;
class StarRingImage;

class AboutBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 305;
    static constexpr int kClientHeight = 273;
    // textBlock's place: out of sight below the client area, and shown.
    static constexpr qreal kTextBlockHiddenY = 280;
    static constexpr qreal kTextBlockShownY = 50;
    // The build date shown in buildDateLabel.
    static QString buildDate() { return QStringLiteral("09/29/2020"); }

    // Builds the box, sets aboutBox and starts the rotation; the start-up runs
    // initialize() afterwards.
    explicit AboutBox(QWidget* parent = nullptr);
    ~AboutBox() override;

    // Run once by the start-up: puts the text block out of sight and
    // fills the labels.
    void initialize();
    // Every showing: enables the blur, then the three animations.
    void startAnimations();
    // Every closing: disables the blur and the three animations.
    void stopAnimations();
    void closeBox();

    // The parts of the box, each with its member's name as its objectName.
    QWidget* background;
    StarRingImage* starRing;
    GaussianBlurEffect* starRingBlur;
    OverhangLayout* textBlock;
    QLabel* productLabel;
    QLabel* makerLabel;
    QLabel* noticeLabel;
    QLabel* versionLabel;
    QLabel* webAddressLabel;
    QLabel* buildDateLabel;
    QPushButton* closeButton;
    FloatAnimation* rotation;  // starRing's rotation
    FloatAnimation* blurPulse; // starRingBlur's blur amount
    FloatAnimation* textSlide; // textBlock's vertical position

public slots:
    // However the box is closed, it ends with Cancel (2) after stopAnimations.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The about box (one for the program): set from its construction to its destruction.
extern AboutBox* aboutBox;

// The FileVersion value of the program file's version resource, or an empty text when the
// file has none. When it has one, productLabel of aboutBox receives its FileDescription value, or
// "Korvel Viewer" when that value is empty.
QString readProgramFileVersion();

// Loads the version resource of a file (tests put their own in place; an empty loader
// restores the real one, loadVersionResource).
using VersionInfoLoader = std::function<QByteArray(const QString& file)>;
void setVersionResourceLoader(VersionInfoLoader loader);
