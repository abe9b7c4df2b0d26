#include "dialogs/DataModuleUi.h"

#include "data/BusyCursor.h"
#include "data/DataUnit.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>

namespace {

// The override cursor needs a GUI application; without one the work goes on without it.
bool guiRunning() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

void install_data_module_ui() {
    TDataModule1::setMessageFunction([](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text,
                        QMessageBox::Ok);
        box.exec();
    });
    set_busy_indicator({[] {
                            if (guiRunning())
                                QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
                        },
                        [] {
                            if (guiRunning())
                                QGuiApplication::restoreOverrideCursor();
                        }});
}
