#include "dialogs/SettingsWindow.h"

#include "data/SettingsFile.h"
#include "dialogs/AppMessage.h"
#include "dialogs/DarkStyle.h"
#include "dialogs/ErrorDialog.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/OpenFileDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

SettingsWindow* settingsWindow = nullptr;

namespace {

// A 48 x 48 white folder.
QPixmap folderIcon() {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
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

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(false);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(x, y, w, h);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Enter in the path edit must not close the window.
    button->setAutoDefault(false);
    button->move(x, y);
    button->resize(button->sizeHint().expandedTo(QSize(80, 26)));
    return button;
}

// A path as typed or pasted: without surrounding blanks, and without the double quotes that
// Windows' "Copy as path" puts around it.
QString typedPath(const QString& text) {
    QString path = text.trimmed();
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2).trimmed();
    return path;
}

// How a path is compared: the file's canonical path while it exists (through links), else its
// absolute one. QFileInfo's own == takes any two missing files for the same.
QString comparablePath(const QString& path) {
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
}

// Whether two paths name the same file, whether or not it exists; on Windows without regard
// to letter case, as its file systems have none.
bool sameFile(const QString& a, const QString& b) {
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif
    return comparablePath(a).compare(comparablePath(b), kCase) == 0;
}

} // namespace

SettingsWindow::SettingsWindow(QWidget* parent) : QDialog(parent) {
    settingsWindow = this;
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(QStringLiteral("Korvel Settings"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);

    // The gages database row, never shown.
    gagesDatabaseLabel =
        makeLabel(this, "gagesDatabaseLabel", QStringLiteral("Gages Database File:"), 36, 24);
    gagesDatabaseLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gagesDatabaseEdit = makeEdit(this, "gagesDatabaseEdit", 38, 60, 525, 32);
    gagesDatabaseButton =
        makeFolderButton("gagesDatabaseButton", "gagesDatabaseImage", 1, gagesDatabaseImage);
    gagesDatabaseButton->setGeometry(570, 50, 51, 53);
    // Each field is named by the label over it; its folder button by what it does.
    gagesDatabaseLabel->setBuddy(gagesDatabaseEdit);
    gagesDatabaseEdit->setAccessibleDescription(QStringLiteral("The gages database"));
    gagesDatabaseButton->setAccessibleName(QStringLiteral("Pick the gages database file"));
    gagesDatabaseButton->setAccessibleDescription(QStringLiteral("Opens a file dialog"));

    checkedDatabaseLabel = makeLabel(this, "checkedDatabaseLabel",
                                     QStringLiteral("Checked Out Gage Database File:"), 43, 124);
    checkedDatabaseEdit = makeEdit(this, "checkedDatabaseEdit", 40, 156, 521, 32);
    checkedDatabaseButton =
        makeFolderButton("checkedDatabaseButton", "checkedDatabaseImage", 2, checkedDatabaseImage);
    checkedDatabaseButton->setGeometry(570, 146, 51, 53);
    checkedDatabaseLabel->setBuddy(checkedDatabaseEdit);
    checkedDatabaseEdit->setAccessibleDescription(
        QStringLiteral("The log the viewer opens at its next start. Type or paste a path and "
                       "press Save, or pick the file with the folder button."));
    checkedDatabaseButton->setAccessibleName(QStringLiteral("Pick the log file"));
    checkedDatabaseButton->setAccessibleDescription(
        QStringLiteral("Opens a file dialog; the picked log is stored at once"));
    openLogLabel = new QLabel(this);
    openLogLabel->setObjectName(QStringLiteral("openLogLabel"));
    openLogLabel->setGeometry(43, 189, 518, 15);
    openLogLabel->setTextFormat(Qt::PlainText);
    openLogLabel->setAccessibleDescription(
        QStringLiteral("The log the viewer has open; the one above opens at its next start"));
    openLogLabel->hide();

    // The user list, never shown.
    userNamesLabel = makeLabel(this, "userNamesLabel", QStringLiteral("User Names:"), 44, 236);
    userNamesHint =
        makeLabel(this, "userNamesHint", QStringLiteral("(list here, one per line)"), 164, 238);
    userNamesEdit = new QPlainTextEdit(this);
    userNamesEdit->setObjectName(QStringLiteral("userNamesEdit"));
    userNamesEdit->setGeometry(44, 268, 305, 171);
    userNamesLabel->setBuddy(userNamesEdit);
    userNamesEdit->setAccessibleDescription(userNamesHint->text());
    autoRefreshBox = new QCheckBox(QStringLiteral("Auto Refresh"), this);
    autoRefreshBox->setObjectName(QStringLiteral("autoRefreshBox"));
    autoRefreshBox->setGeometry(450, 252, 145, 19);
    autoRefreshBox->setAccessibleDescription(
        QStringLiteral("The list follows the log file by itself; stored at once"));
    // Stored at once, as a picked file is: Save and Cancel only close the window.
    connect(autoRefreshBox, &QCheckBox::clicked, this,
            [this](bool on) { guarded([&] { storeAutoRefresh(on); }); });
    makeOverdueRow();

    settingsFileLabel = new QLabel(this);
    settingsFileLabel->setObjectName(QStringLiteral("settingsFileLabel"));
    settingsFileLabel->setGeometry(43, 204, 578, 40);
    settingsFileLabel->setTextFormat(Qt::PlainText); // a path is never markup
    settingsFileLabel->setAccessibleDescription(
        QStringLiteral("The file the settings are kept in"));

    saveButton = makeButton(this, "saveButton", QStringLiteral("Save"), 466, 346);
    cancelButton = makeButton(this, "cancelButton", QStringLiteral("Cancel"), 466, 406);
    saveButton->setAccessibleDescription(
        QStringLiteral("Stores the typed log path and closes the window"));
    cancelButton->setAccessibleDescription(
        QStringLiteral("Closes the window; a picked file, Auto Refresh and the overdue limit "
                       "are stored already"));
    connect(saveButton, &QPushButton::clicked, this, [this] {
        guarded([&] {
            if (storeTypedDatabase())
                done(kResultOk);
        });
    });
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(kResultCancel); });

    for (QWidget* hidden :
         std::initializer_list<QWidget*>{gagesDatabaseLabel, gagesDatabaseEdit, gagesDatabaseButton,
                                         userNamesLabel, userNamesHint, userNamesEdit})
        hidden->hide();

    setTabOrder(checkedDatabaseEdit, checkedDatabaseButton);
    setTabOrder(checkedDatabaseButton, autoRefreshBox);
    setTabOrder(autoRefreshBox, overdueDaysBox);
    setTabOrder(overdueDaysBox, saveButton);
    setTabOrder(saveButton, cancelButton);

    mainStyleBook()->applyTo(this);
}

SettingsWindow::~SettingsWindow() {
    if (settingsWindow == this)
        settingsWindow = nullptr;
}

QToolButton* SettingsWindow::makeFolderButton(const char* name, const char* imageName, int tag,
                                              QLabel*& image) {
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(name));
    button->setProperty("Tag", tag);
    // Tab reaches it and Space presses it, so a log can be picked without a mouse.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoRaise(true);
    button->resize(51, 53);
    image = new QLabel(button);
    image->setObjectName(QLatin1String(imageName));
    image->setPixmap(folderIcon());
    image->setGeometry((51 - 48) / 2, (53 - 48) / 2, 48, 48);
    // The picture fills the button and leaves the clicks to it.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(button, &QToolButton::clicked, this,
            [this, button] { guarded([&] { pickDatabaseFile(button); }); });
    return button;
}

// "Overdue after [n] days" under the Auto Refresh box, its left edge under the box's.
void SettingsWindow::makeOverdueRow() {
    overdueDaysLabel = makeLabel(this, "overdueDaysLabel", QStringLiteral("Overdue after"), 0, 0);
    overdueDaysBox = new QSpinBox(this);
    overdueDaysBox->setObjectName(QStringLiteral("overdueDaysBox"));
    overdueDaysBox->setRange(kMinOverdueDays, kMaxOverdueDays);
    // A typed number is stored once, when Enter is pressed or the box is left, not at each
    // digit.
    overdueDaysBox->setKeyboardTracking(false);
    overdueDaysUnit = makeLabel(this, "overdueDaysUnit", QStringLiteral("days"), 0, 0);
    overdueDaysLabel->setBuddy(overdueDaysBox);
    overdueDaysBox->setAccessibleDescription(
        QStringLiteral("Days after which an entry still out counts as overdue; stored at once"));

    constexpr int kTop = 282, kHeight = 26, kGap = 4;
    const int boxWidth = overdueDaysBox->sizeHint().width();
    overdueDaysLabel->setGeometry(450, kTop, overdueDaysLabel->width(), kHeight);
    overdueDaysBox->setGeometry(overdueDaysLabel->geometry().right() + 1 + kGap, kTop, boxWidth,
                                kHeight);
    overdueDaysUnit->setGeometry(overdueDaysBox->geometry().right() + 1 + kGap, kTop,
                                 overdueDaysUnit->width(), kHeight);
    connect(overdueDaysBox, &QSpinBox::valueChanged, this,
            [this](int days) { guarded([&] { storeOverdueDays(days); }); });
}

void SettingsWindow::initialize() {
    checkedDatabaseEdit->setText(readLogDatabasePath());
    gagesDatabaseEdit->setText(QString());
    autoRefreshBox->setChecked(readAutoRefresh());
    showOverdueDays(readOverdueDays());
    showSettingsFile();
    showOpenLog();
}

void SettingsWindow::setOpenLogPath(const QString& path) {
    openLogPath_ = path;
    showOpenLog();
}

void SettingsWindow::showOpenLog() {
    const bool other = !openLogPath_.isEmpty() && !sameFile(openLogPath_, readLogDatabasePath());
    openLogLabel->setVisible(other);
    if (!other)
        return;
    const QString prefix = QStringLiteral("Open now: ");
    const QString path = QDir::toNativeSeparators(openLogPath_);
    const QFontMetrics metrics(openLogLabel->font());
    const int room = openLogLabel->width() - metrics.horizontalAdvance(prefix);
    openLogLabel->setText(prefix + metrics.elidedText(path, Qt::ElideMiddle, room));
    openLogLabel->setToolTip(path);
    // The label may shorten the path; a screen reader reads all of it.
    openLogLabel->setAccessibleName(prefix + path);
}

void SettingsWindow::showOverdueDays(int days) {
    const QSignalBlocker quiet(overdueDaysBox);
    overdueDaysBox->setValue(days);
}

void SettingsWindow::showEvent(QShowEvent* event) {
    // A write since the last showing may have moved the settings to the user's own file.
    showSettingsFile();
    showOpenLog();
    QDialog::showEvent(event);
}

void SettingsWindow::showSettingsFile() {
    const QString file = settingsKeptIn();
    const QFontMetrics metrics(settingsFileLabel->font());
    settingsFileLabel->setText(
        QStringLiteral("Settings are kept in\n") +
        metrics.elidedText(file, Qt::ElideMiddle, settingsFileLabel->width()));
    settingsFileLabel->setToolTip(file);
    // The label may shorten the path; a screen reader reads all of it.
    settingsFileLabel->setAccessibleName(QStringLiteral("Settings are kept in ") + file);
}

void SettingsWindow::storeAutoRefresh(bool on) {
    try {
        writeAutoRefresh(on);
    } catch (...) {
        // Not stored: the box shows what the settings file holds.
        autoRefreshBox->setChecked(!on);
        throw;
    }
    showSettingsFile();
}

void SettingsWindow::storeOverdueDays(int days) {
    try {
        writeOverdueDays(days);
    } catch (...) {
        // Not stored: the box shows what the settings file holds.
        showOverdueDays(readOverdueDays());
        throw;
    }
    showSettingsFile();
}

bool SettingsWindow::storeTypedDatabase() {
    const QString typed = typedPath(checkedDatabaseEdit->text());
    const QString named = logDatabasePathOf(typed);
    if (named == readLogDatabasePath())
        return true;                  // nothing new to store
    if (!QFileInfo(named).isFile()) { // follows a link to its target
        showMessageDialog(QStringLiteral("Database file not found"),
                          QStringLiteral("No file exists at\n%1\nThe database setting is "
                                         "unchanged. Type the path of an existing file, or pick "
                                         "one with the folder button.")
                              .arg(QDir::toNativeSeparators(named)),
                          WarningOk);
        checkedDatabaseEdit->setFocus();
        checkedDatabaseEdit->selectAll();
        return false;
    }
    checkedDatabaseEdit->setText(typed);
    writeLogDatabasePath(typed);
    showSettingsFile();
    showOpenLog();
    return true;
}

void SettingsWindow::pickDatabaseFile(QObject* button) {
    // The dialog starts on the log open now, else in the configured log's folder.
    const QString configuredFolder = QFileInfo(readLogDatabasePath()).absolutePath();
    QString picked;
    openFileDialog(QStringLiteral("Database"), QStringLiteral("Database"), QStringLiteral("*"),
                   configuredFolder, openLogPath_, picked);
    if (picked.isEmpty())
        return;
    switch (button ? button->property("Tag").toInt() : 0) {
    case 1:
        gagesDatabaseEdit->setText(picked);
        break;
    case 2:
        checkedDatabaseEdit->setText(picked);
        break;
    default:
        break;
    }
    writeLogDatabasePath(checkedDatabaseEdit->text());
    showSettingsFile();
    showOpenLog();
}

void SettingsWindow::reject() {
    done(kResultCancel);
}
