/*
 * Hooks Qt's message box and wait cursor into the data library as callbacks, which it calls when
 * it has a message or is busy.
 */
#include "dialogs/DataModuleUi.h"

#include "data/BusyCursor.h"
#include "data/DataModule.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>

namespace {

// The override cursor needs a GUI application; without one the work goes on without it.
bool guiRunning() {
    // Also false when there is no application object, since casting null gives null.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

void installDataModuleUi() {
    DataModule::setMessageFunction([](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text,
                        QMessageBox::Ok);
        box.exec();
    });
    // Qt stacks override cursors: the first function pushes one and the second takes one off, so
    // the calls must come in pairs.
    setBusyIndicator({[] {
                          if (guiRunning())
                              QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
                      },
                      [] {
                          if (guiRunning())
                              QGuiApplication::restoreOverrideCursor();
                      }});
}
