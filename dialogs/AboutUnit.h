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

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 305;
    static constexpr int kClientHeight = 273;
    // Layout2's place: out of sight below the client area, and shown.
    static constexpr qreal kTextBlockHiddenY = 280;
    static constexpr qreal kTextBlockShownY = 50;
    // The build date shown in Label7.
    static QString buildDate() { return QStringLiteral("09/29/2020"); }

    // Builds the box, sets AboutBox and starts the rotation; the creation handler runs apart
    // (start-up).
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    // The creation handler, run once at start-up: puts the text block out of sight and
    // fills the labels.
    void FormCreate();
    // Every showing: enables the blur, then the three animations.
    void FormShow();
    // Every closing: disables the blur and the three animations.
    void FormClose();
    void CloseButtonClick();

    // The design's components (objectName = member name).
    QWidget* Layout1;
    StarRingImage* ImageControl1;
    GaussianBlurEffect* GaussianBlurEffect1;
    OverhangLayout* Layout2;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label6;
    QLabel* Label7;
    QPushButton* CloseButton;
    FloatAnimation* FloatAnimation1; // ImageControl1's rotation
    FloatAnimation* FloatAnimation2; // GaussianBlurEffect1's blur amount
    FloatAnimation* FloatAnimation3; // Layout2's vertical position

public slots:
    // However the box is closed, it ends with Cancel (2) after FormClose.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The about box (one for the program): set from its construction to its destruction.
extern TAboutBox* AboutBox;

// The FileVersion value of the program file's version resource, or an empty text when the
// file has none. When it has one, Label1 of AboutBox receives its FileDescription value, or
// "Korvel Viewer" when that value is empty.
QString read_exe_version_info();

// Loads the version resource of a file (tests put their own in place; an empty loader
// restores the real one, load_version_info).
using VersionInfoLoader = std::function<QByteArray(const QString& file)>;
void set_version_info_loader(VersionInfoLoader loader);
