#include "app/KorvelViewer.h"

#include "app/CjkFonts.h"
#include "app/ProgramIcon.h"

#include "dialogs/DataModuleUi.h"
#include "dialogs/ErrorDialog.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>

KorvelViewer::KorvelViewer(int& argc, char** argv) : QApplication(argc, argv) {
    // Only the main window's close ends the program; message boxes shown before it exists,
    // and the hidden dialogs, never do.
    setQuitOnLastWindowClosed(false);
    // The data module's message box and busy cursor.
    installDataModuleUi();
    installCjkFallbacks();
    // Every window's title bar and task-bar button show the program's own icon, on Windows
    // too, where Qt would otherwise show the system's generic one.
    setWindowIcon(programIcon());
}

KorvelViewer::~KorvelViewer() {
    registry_.destroyAll();
}

int KorvelViewer::run() {
    QTimer::singleShot(0, this, &KorvelViewer::startUp);
    const int exitCode = exec();
    registry_.destroyAll();
    return exitCode;
}

void KorvelViewer::startUp() {
    if (!registry_.createAll()) {
        exit(1);
        return;
    }
    QWidget* mainWindow = registry_.mainWindow();
    if (!mainWindow) {
        exit(0);
        return;
    }
    // The normal geometry, which Restore gives back: the design's size, centred in the
    // screen's working area. The window system maximizes the window from there.
    if (QScreen* screen = mainWindow->screen()) {
        const QRect available = screen->availableGeometry();
        QRect normal(QPoint(), mainWindow->size().boundedTo(available.size()));
        normal.moveCenter(available.center());
        mainWindow->setGeometry(normal);
    }
    mainWindow->showMaximized();
    emit started();
}

bool KorvelViewer::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    try {
        handled = QApplication::notify(receiver, event);
    } catch (...) {
        handleException();
        return false;
    }
    // A close the main window accepted ends the program.
    if (event->type() == QEvent::Close && event->isAccepted() && receiver &&
        receiver == registry_.mainWindow())
        quit();
    return handled;
}
