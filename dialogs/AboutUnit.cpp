/*
 * Shows program information in a black dialog where three animations turn a picture, pulse its
 * blur and move a block of labels. Construction leaves the labels empty; FormCreate() has to run
 * afterwards to fill them. Showing the dialog leads through showEvent() to FormShow(), and ending
 * it leads through done() to FormClose(), so effects and animations run between the two. The
 * global AboutBox lets the version reader put the file's description into Label1 while it returns
 * the version number.
 */
#include "dialogs/AboutUnit.h"

#include "data/identity/GetVersion.h"
#include "data/identity/MyAppData.h"
#include "data/identity/PlatformServices.h"
#include "dialogs/FloatAnimation.h"
#include "dialogs/GaussianBlurEffect.h"
#include "dialogs/MymessageFMX.h"
#include "dialogs/OverhangLayout.h"
#include "dialogs/StarRingImage.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>

TAboutBox* AboutBox = nullptr;

namespace {

const QString kVersionTable = QStringLiteral("040904E4");

// Hands out a reference to the one stored loader, so the setter below replaces what later reads
// use.
VersionInfoLoader& current_loader() {
    static VersionInfoLoader loader;
    return loader;
}

QByteArray load_program_version_info() {
    const QString file = platform_services().programFilePath();
    const VersionInfoLoader& loader = current_loader();
    // An empty std::function tests as false, which selects load_version_info; setting an empty
    // loader therefore undoes an earlier replacement.
    return loader ? loader(file) : load_version_info(file);
}

QString lookup(const QByteArray& block, const QString& name) {
    QString value; // a missing value reads as empty
    query_version_value(block, kVersionTable, name, value);
    return value;
}

QLabel* make_label(OverhangLayout* layout, const char* name, int x, int y, int w, int h) {
    auto* label = new QLabel(layout);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(false);
    layout->place(label, x, y, w, h);
    return label;
}

// The size is in pixels, not points, so the text keeps its proportion to the pixel-placed label
// boxes at any font DPI.
void make_title_label(QLabel* label) {
    QFont font = label->font();
    font.setPixelSize(20);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #FF0000; background: transparent;"));
}

void make_info_label(QLabel* label) {
    label->setStyleSheet(QStringLiteral("color: #00FFFF; background: transparent;"));
}

} // namespace

void set_version_info_loader(VersionInfoLoader loader) {
    current_loader() = std::move(loader);
}

// Three outcomes: no resource gives an empty text and leaves Label1 alone; a resource without
// FileVersion gives an empty text but still changes Label1; a full one changes Label1 and returns
// the version.
QString read_exe_version_info() {
    const QByteArray block = load_program_version_info();
    if (block.isEmpty())
        return QString();
    QString description = lookup(block, QStringLiteral("FileDescription"));
    if (description.isEmpty())
        description = QStringLiteral("Korvel Viewer");
    if (AboutBox)
        AboutBox->Label1->setText(description);
    return lookup(block, QStringLiteral("FileVersion"));
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    // Set at the start of construction, so the global is already non-null while the child widgets
    // are still being made. Code reaching Label1 through it has to wait until the constructor is
    // done.
    AboutBox = this;
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    Layout1 = new QWidget(this);
    Layout1->setObjectName(QStringLiteral("Layout1"));
    Layout1->setGeometry(0, 0, kClientWidth, kClientHeight);

    // 600 x 600 at (-85, -100), scaled 0.8.
    ImageControl1 = new StarRingImage(Layout1);
    ImageControl1->setObjectName(QStringLiteral("ImageControl1"));
    // 600 x 0.8 gives the side of 480. The offsets are used unscaled, and the negative ones push
    // the picture's left and top edges out of view.
    ImageControl1->setGeometry(-85, -100, 480, 480);

    GaussianBlurEffect1 = new GaussianBlurEffect(ImageControl1);
    GaussianBlurEffect1->setObjectName(QStringLiteral("GaussianBlurEffect1"));
    GaussianBlurEffect1->setBlurAmount(1.0);
    // While disabled, the effect leaves the picture sharp; FormShow() switches it on.
    GaussianBlurEffect1->setEnabled(false);
    // The widget takes ownership of the effect, so no separate delete is needed.
    ImageControl1->setGraphicsEffect(GaussianBlurEffect1);

    // Being a later sibling of Layout1, it is drawn over the picture.
    Layout2 = new OverhangLayout(this, QPointF(50, 24), QSize(205, 225));
    Layout2->setObjectName(QStringLiteral("Layout2"));
    Label1 = make_label(Layout2, "Label1", -29, -12, 275, 39);
    Label2 = make_label(Layout2, "Label2", -33, 14, 275, 35);
    Label3 = make_label(Layout2, "Label3", -41, 44, 275, 25);
    Label4 = make_label(Layout2, "Label4", -35, 73, 275, 15);
    Label6 = make_label(Layout2, "Label6", -35, 103, 275, 15);
    Label7 = make_label(Layout2, "Label7", -35, 118, 275, 15);
    for (QLabel* label : {Label1, Label2, Label3})
        make_title_label(label);
    for (QLabel* label : {Label4, Label6, Label7})
        make_info_label(label);

    CloseButton = new QPushButton(QStringLiteral("Close"), Layout2);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setAutoDefault(false);
    CloseButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: black; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #F4F4F4, stop:1 #D8D8D8); border: 1px solid #8C8C8C; border-radius: 3px; }"
        "QPushButton:hover { background: #E5F1FB; border-color: #0078D7; }"
        "QPushButton:pressed { background: #CCE4F7; }"
        "QPushButton:focus { border-color: #0078D7; }"));
    Layout2->place(CloseButton, 62, 150, 80, 22);
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });

    // The callbacks look up their target through this at each step, so the picture, the effect and
    // Layout2 must exist before an animation first runs.
    FloatAnimation1 =
        new FloatAnimation(this, [this](qreal angle) { ImageControl1->setRotationAngle(angle); });
    FloatAnimation1->setObjectName(QStringLiteral("FloatAnimation1"));
    FloatAnimation1->setStartValue(0);
    FloatAnimation1->setStopValue(360);
    FloatAnimation1->setDuration(12000);
    FloatAnimation1->setLoop(true);

    FloatAnimation2 = new FloatAnimation(
        this, [this](qreal amount) { GaussianBlurEffect1->setBlurAmount(amount); });
    FloatAnimation2->setObjectName(QStringLiteral("FloatAnimation2"));
    FloatAnimation2->setStartValue(0);
    FloatAnimation2->setStopValue(3);
    FloatAnimation2->setDuration(4000);
    // InSine starts slowly and speeds up, so the blur lingers near sharp and changes fastest near
    // its peak.
    FloatAnimation2->setInterpolation(QEasingCurve::InSine);
    FloatAnimation2->setAutoReverse(true);
    FloatAnimation2->setLoop(true);

    FloatAnimation3 = new FloatAnimation(this, [this](qreal y) { Layout2->setPositionY(y); });
    FloatAnimation3->setObjectName(QStringLiteral("FloatAnimation3"));
    FloatAnimation3->setStartValue(kTextBlockHiddenY);
    FloatAnimation3->setStopValue(kTextBlockShownY);
    FloatAnimation3->setDuration(2000);

    // The rotation runs from creation on.
    FloatAnimation1->setEnabled(true);
}

TAboutBox::~TAboutBox() {
    // Clears the global only if it still points here, which keeps a newer dialog reachable.
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::FormCreate() {
    Layout2->setPositionY(kTextBlockHiddenY);
    // A default that read_exe_version_info() below may overwrite; it stays when the program file
    // has no version resource.
    Label1->setText(AppInfo.product_name);
    Label2->setText(QStringLiteral("Tervane Software"));
    Label3->setText(QStringLiteral("All rights reserved"));
    QString version = read_exe_version_info();
    // Covers a missing resource and a missing FileVersion value alike, so the label does not end
    // up with a bare "Ver.".
    if (version.isEmpty())
        version = AppInfo.version;
    Label4->setText(QStringLiteral("Ver. ") + QStringLiteral(" ") + version);
    Label6->setText(AppInfo.web_address);
    Label7->setText(buildDate());
}

void TAboutBox::FormShow() {
    GaussianBlurEffect1->setEnabled(true);
    FloatAnimation1->setEnabled(true);
    FloatAnimation2->setEnabled(true);
    FloatAnimation3->setEnabled(true);
}

// Turning the blur and animations off keeps a closed but undeleted dialog from repainting in the
// background; the next FormShow() turns them on again.
void TAboutBox::FormClose() {
    GaussianBlurEffect1->setEnabled(false);
    FloatAnimation1->setEnabled(false);
    FloatAnimation2->setEnabled(false);
    FloatAnimation3->setEnabled(false);
}

void TAboutBox::CloseButtonClick() {
    close();
}

// Overriding done() catches the button, Escape and the title bar in one place, since QDialog
// routes them all here. The argument is dropped, and callers of exec() get mrCancel.
void TAboutBox::done(int) {
    FormClose();
    QDialog::done(mrCancel);
}

void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows made by the program count; restoring the minimised window sends a spontaneous
    // event and leaves the animations as they are.
    if (!event->spontaneous())
        FormShow();
}

// Fills the full rectangle and leaves it to Qt to clip the drawing to the area being repainted.
void TAboutBox::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}
