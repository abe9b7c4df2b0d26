/*
 * Builds a fixed-size settings dialog and writes changes to the settings as soon as they are made.
 * The constructor creates and places the controls but loads no values; FormCreate fills them from
 * the stored settings and so has to run after it. Clicks on the folder buttons and the check box
 * pass through guarded to their handlers, which store the new value. Save and Cancel merely end
 * the dialog with different result codes. SettingsForm points to the form while it lives.
 */
#include "dialogs/SettingsUnit.h"

#include "data/KorvelOps.h"
#include "dialogs/DarkStyle.h"
#include "dialogs/ErrorDialog.h"
#include "dialogs/MyFileOpsFMX.h"
#include "dialogs/MymessageFMX.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

TSettingsForm* SettingsForm = nullptr;

namespace {

// A 48 x 48 white folder.
QPixmap folder_icon() {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The outline has a tab from x 4 to 18 at y 12, slopes down to y 16 at x 22, and closes around
    // a body that ends at y 40.
    QPainterPath back;
    back.moveTo(4, 12);
    back.lineTo(18, 12);
    back.lineTo(22, 16);
    back.lineTo(44, 16);
    back.lineTo(44, 40);
    back.lineTo(4, 40);
    back.closeSubpath();
    painter.drawPath(back);
    painter.setBrush(QColor(0xD8, 0xD8, 0xD8));
    painter.drawRect(QRectF(4, 20, 40, 2));
    return pixmap;
}

QLabel* make_label(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(false);
    label->move(x, y);
    // Sizes the label to its text once, so a longer text set later would need another call.
    label->adjustSize();
    return label;
}

QLineEdit* make_edit(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(x, y, w, h);
    return edit;
}

QPushButton* make_button(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Enter in the path edit must not close the window.
    button->setAutoDefault(false);
    button->move(x, y);
    // The hint grows to at least 80 x 26 in each direction separately: 60 x 30 becomes 80 x 30,
    // and a wide caption keeps its width.
    button->resize(button->sizeHint().expandedTo(QSize(80, 26)));
    return button;
}

} // namespace

TSettingsForm::TSettingsForm(QWidget* parent) : QDialog(parent) {
    SettingsForm = this;
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Korvel Settings"));
    // CustomizeWindowHint drops the default title bar hints, so just those listed here are asked
    // for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);

    // The gages database row, never shown.
    Label1 = make_label(this, "Label1", QStringLiteral("Gages Database File:"), 36, 24);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    GagesDatabaseEdit = make_edit(this, "GagesDatabaseEdit", 38, 60, 525, 32);
    // Image1 is passed by reference and is set inside the call; the 1 is the Tag that
    // SpeedButton1Click later reads.
    SpeedButton1 = makeFolderButton("SpeedButton1", "Image1", 1, Image1);
    SpeedButton1->setGeometry(570, 50, 51, 53);

    Label2 = make_label(this, "Label2", QStringLiteral("Checked Out Gage Database File:"), 43, 124);
    CheckedDatabaseEdit = make_edit(this, "CheckedDatabaseEdit", 40, 156, 521, 32);
    SpeedButton2 = makeFolderButton("SpeedButton2", "Image2", 2, Image2);
    SpeedButton2->setGeometry(570, 146, 51, 53);

    // The user list, never shown.
    Label3 = make_label(this, "Label3", QStringLiteral("User Names:"), 44, 236);
    Label4 = make_label(this, "Label4", QStringLiteral("(list here, one per line)"), 164, 238);
    UserMemo = new QPlainTextEdit(this);
    UserMemo->setObjectName(QStringLiteral("UserMemo"));
    UserMemo->setGeometry(44, 268, 305, 171);
    RefreshCheckBox = new QCheckBox(QStringLiteral("Auto Refresh"), this);
    RefreshCheckBox->setObjectName(QStringLiteral("RefreshCheckBox"));
    RefreshCheckBox->setGeometry(450, 252, 145, 19);
    // Stored at once, as a picked file is: Save and Cancel only close the window.
    connect(RefreshCheckBox, &QCheckBox::clicked, this,
            [this](bool on) { guarded([&] { RefreshCheckBoxClick(on); }); });

    SaveButton = make_button(this, "SaveButton", QStringLiteral("Save"), 466, 346);
    Button2 = make_button(this, "Button2", QStringLiteral("Cancel"), 466, 406);
    connect(SaveButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // An explicit hide() keeps these hidden when the dialog is shown. Image1 needs no entry, being
    // a child of SpeedButton1.
    for (QWidget* hidden : std::initializer_list<QWidget*>{Label1, GagesDatabaseEdit, SpeedButton1,
                                                           Label3, Label4, UserMemo})
        hidden->hide();

    // The folder buttons are left out of the chain because makeFolderButton gives them no focus.
    setTabOrder(CheckedDatabaseEdit, RefreshCheckBox);
    setTabOrder(RefreshCheckBox, SaveButton);
    setTabOrder(SaveButton, Button2);

    main_style_book()->applyTo(this);
}

TSettingsForm::~TSettingsForm() {
    // If another form was built later, the pointer belongs to that one and must not be cleared
    // here.
    if (SettingsForm == this)
        SettingsForm = nullptr;
}

// Returns the button and hands its picture label back through image. Both have Qt parents, so they
// are deleted with the form.
QToolButton* TSettingsForm::makeFolderButton(const char* name, const char* imageName, int tag,
                                             QLabel*& image) {
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(name));
    button->setProperty("Tag", tag);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->resize(51, 53);
    image = new QLabel(button);
    image->setObjectName(QLatin1String(imageName));
    image->setPixmap(folder_icon());
    // Integer division centres the picture to within a pixel: 3 / 2 = 1 on the left and 5 / 2 = 2
    // at the top, leaving 2 on the right and 3 below.
    image->setGeometry((51 - 48) / 2, (53 - 48) / 2, 48, 48);
    // The picture fills the button and leaves the clicks to it.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(button, &QToolButton::clicked, this,
            [this, button] { guarded([&] { SpeedButton1Click(button); }); });
    return button;
}

void TSettingsForm::FormCreate() {
    CheckedDatabaseEdit->setText(read_database_settings());
    GagesDatabaseEdit->setText(QString());
    // setChecked emits toggled but not clicked, so loading the value does not write it back.
    RefreshCheckBox->setChecked(read_auto_refresh());
}

void TSettingsForm::RefreshCheckBoxClick(bool on) {
    try {
        write_auto_refresh(on);
    } catch (...) {
        // Not stored: the box shows what the settings file holds.
        RefreshCheckBox->setChecked(!on);
        // Passed on after the box is reset, so that the guarded call around the click handler
        // receives the error.
        throw;
    }
}

void TSettingsForm::SpeedButton1Click(QObject* Sender) {
    QString picked;
    open_file_dialog(QStringLiteral("Database"), QStringLiteral("Database"), QStringLiteral("*"),
                     QString(), picked);
    if (picked.isEmpty())
        return;
    // The Tag tells the two buttons apart in this shared handler. A null Sender or a missing
    // property gives 0, which matches no case and leaves both edits alone.
    switch (Sender ? Sender->property("Tag").toInt() : 0) {
    case 1:
        GagesDatabaseEdit->setText(picked);
        break;
    case 2:
        CheckedDatabaseEdit->setText(picked);
        break;
    default:
        break;
    }
    // Read after the switch, so a file picked with Tag 2 is already in the edit and is what gets
    // stored.
    write_checked_database(CheckedDatabaseEdit->text());
}

// QDialog's own reject would end with 0; this gives the same result code as a click on Button2.
void TSettingsForm::reject() {
    done(mrCancel);
}
