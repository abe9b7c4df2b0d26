/*
 * Builds a fixed-size black dialog whose texts slide in over a turning, pulsing picture. The
 * constructor makes the widgets and animations, initialize() then fills the labels, and each show
 * made by the program starts the animations that done() stops. Reading the program's version
 * resource returns one text and writes another straight into the box through the global aboutBox,
 * so the order of steps in initialize() matters.
 */
#include "dialogs/AboutBox.h"

#include "data/identity/AppIdentity.h"
#include "data/identity/PlatformServices.h"
#include "data/identity/VersionResource.h"
#include "dialogs/FloatAnimation.h"
#include "dialogs/GaussianBlurEffect.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/OverhangLayout.h"
#include "dialogs/StarRingImage.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>

AboutBox* aboutBox = nullptr;

namespace {

const QString kVersionTable = QStringLiteral("040904E4");

// A function-local static is built on first use, so a loader can be set before this file's other
// globals are ready.
VersionInfoLoader& currentLoader() {
    static VersionInfoLoader loader;
    return loader;
}

QByteArray loadProgramVersionResource() {
    const QString file = platformServices().programFilePath();
    const VersionInfoLoader& loader = currentLoader();
    return loader ? loader(file) : loadVersionResource(file);
}

QString lookup(const QByteArray& block, const QString& name) {
    QString value; // a missing value reads as empty
    findVersionValue(block, kVersionTable, name, value);
    return value;
}

// The label is a child of the layout and moves with it; x and y count from the layout's Position
// and may be negative.
QLabel* makeLabel(OverhangLayout* layout, const char* name, int x, int y, int w, int h) {
    auto* label = new QLabel(layout);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(false);
    layout->place(label, x, y, w, h);
    return label;
}

void styleTitleLabel(QLabel* label) {
    QFont font = label->font();
    font.setPixelSize(20);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #FF0000; background: transparent;"));
}

void styleInfoLabel(QLabel* label) {
    label->setStyleSheet(QStringLiteral("color: #00FFFF; background: transparent;"));
}

} // namespace

void setVersionResourceLoader(VersionInfoLoader loader) {
    currentLoader() = std::move(loader);
}

QString readProgramFileVersion() {
    const QByteArray block = loadProgramVersionResource();
    if (block.isEmpty())
        return QString();
    QString description = lookup(block, QStringLiteral("FileDescription"));
    if (description.isEmpty())
        description = QStringLiteral("Korvel Viewer");
    // When no box exists the description is dropped, and the version is still returned.
    if (aboutBox)
        aboutBox->productLabel->setText(description);
    return lookup(block, QStringLiteral("FileVersion"));
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    aboutBox = this;
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    background = new QWidget(this);
    background->setObjectName(QStringLiteral("background"));
    background->setGeometry(0, 0, kClientWidth, kClientHeight);

    // 600 x 600 at (-85, -100), scaled 0.8.
    starRing = new StarRingImage(background);
    starRing->setObjectName(QStringLiteral("starRing"));
    // The centre falls at (155, 140), near the middle of the 305 x 273 client area; what lies
    // beyond the edges is cut off.
    starRing->setGeometry(-85, -100, 480, 480);

    starRingBlur = new GaussianBlurEffect(starRing);
    starRingBlur->setObjectName(QStringLiteral("starRingBlur"));
    starRingBlur->setBlurAmount(1.0);
    starRingBlur->setEnabled(false);
    starRing->setGraphicsEffect(starRingBlur);

    // Made after background under the same parent, so it stacks above the ring.
    textBlock = new OverhangLayout(this, QPointF(50, 24), QSize(205, 225));
    textBlock->setObjectName(QStringLiteral("textBlock"));
    // Here productLabel ends at -29 + 275 = 246, 41 pixels past the width of 205, and noticeLabel
    // starts 41 pixels left of the block; both stay within kOverhang (60).
    productLabel = makeLabel(textBlock, "productLabel", -29, -12, 275, 39);
    makerLabel = makeLabel(textBlock, "makerLabel", -33, 14, 275, 35);
    noticeLabel = makeLabel(textBlock, "noticeLabel", -41, 44, 275, 25);
    versionLabel = makeLabel(textBlock, "versionLabel", -35, 73, 275, 15);
    webAddressLabel = makeLabel(textBlock, "webAddressLabel", -35, 103, 275, 15);
    buildDateLabel = makeLabel(textBlock, "buildDateLabel", -35, 118, 275, 15);
    for (QLabel* label : {productLabel, makerLabel, noticeLabel})
        styleTitleLabel(label);
    for (QLabel* label : {versionLabel, webAddressLabel, buildDateLabel})
        styleInfoLabel(label);

    closeButton = new QPushButton(QStringLiteral("Close"), textBlock);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // this one.
    closeButton->setAutoDefault(false);
    closeButton->setAccessibleDescription(QStringLiteral("Closes the about box"));
    closeButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: black; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #F4F4F4, stop:1 #D8D8D8); border: 1px solid #8C8C8C; border-radius: 3px; }"
        "QPushButton:hover { background: #E5F1FB; border-color: #0078D7; }"
        "QPushButton:pressed { background: #CCE4F7; }"
        "QPushButton:focus { border-color: #0078D7; }"));
    textBlock->place(closeButton, 62, 150, 80, 22);
    connect(closeButton, &QPushButton::clicked, this, [this] { closeBox(); });

    rotation = new FloatAnimation(this, [this](qreal angle) { starRing->setRotationAngle(angle); });
    rotation->setObjectName(QStringLiteral("rotation"));
    rotation->setStartValue(0);
    // At 360 degrees the ring looks as it does at 0, so the loop restarts without a visible jump.
    rotation->setStopValue(360);
    rotation->setDuration(12000);
    rotation->setLoop(true);

    blurPulse =
        new FloatAnimation(this, [this](qreal amount) { starRingBlur->setBlurAmount(amount); });
    blurPulse->setObjectName(QStringLiteral("blurPulse"));
    blurPulse->setStartValue(0);
    // With kRadiusPerAmount at 3, amount 3 is a blur radius of 9 pixels.
    blurPulse->setStopValue(3);
    blurPulse->setDuration(4000);
    blurPulse->setInterpolation(QEasingCurve::InSine);
    blurPulse->setAutoReverse(true);
    blurPulse->setLoop(true);

    textSlide = new FloatAnimation(this, [this](qreal y) { textBlock->setPositionY(y); });
    textSlide->setObjectName(QStringLiteral("textSlide"));
    textSlide->setStartValue(kTextBlockHiddenY);
    // The block rises 230 pixels, from 280 to 50, which brings productLabel, placed at -12, to
    // rest at y = 38.
    textSlide->setStopValue(kTextBlockShownY);
    textSlide->setDuration(2000);

    // The rotation runs from creation on.
    rotation->setEnabled(true);
}

AboutBox::~AboutBox() {
    // A box built later may have taken over the pointer, and destroying an older one must not
    // clear it.
    if (aboutBox == this)
        aboutBox = nullptr;
}

void AboutBox::initialize() {
    textBlock->setPositionY(kTextBlockHiddenY);
    productLabel->setText(appIdentity.productName);
    makerLabel->setText(QStringLiteral("Tervane Software"));
    noticeLabel->setText(QStringLiteral("All rights reserved"));
    // Must follow the setting of productName: this call may replace that text with the resource's
    // description, and in the other order the description would be lost.
    QString version = readProgramFileVersion();
    if (version.isEmpty())
        version = appIdentity.version;
    versionLabel->setText(QStringLiteral("Ver. ") + QStringLiteral(" ") + version);
    webAddressLabel->setText(appIdentity.webAddress);
    buildDateLabel->setText(buildDate());
}

void AboutBox::startAnimations() {
    starRingBlur->setEnabled(true);
    rotation->setEnabled(true);
    blurPulse->setEnabled(true);
    textSlide->setEnabled(true);
}

void AboutBox::stopAnimations() {
    starRingBlur->setEnabled(false);
    rotation->setEnabled(false);
    blurPulse->setEnabled(false);
    textSlide->setEnabled(false);
}

// On a visible dialog close() leads through reject() to done(), the path that Escape and the title
// bar's close button take too.
void AboutBox::closeBox() {
    close();
}

// The requested result is ignored, so exec() returns kResultCancel whichever way the box was
// closed. The animations stop before the base class hides the box.
void AboutBox::done(int) {
    stopAnimations();
    QDialog::done(kResultCancel);
}

void AboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // must not start the slide again.
    if (!event->spontaneous())
        startAnimations();
}

void AboutBox::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}
