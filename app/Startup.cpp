#include "app/Startup.h"

#include "app/KorvelViewer.h"
#include "data/DataModule.h"
#include "dialogs/AboutBox.h"
#include "dialogs/SettingsWindow.h"
#include "view/MainWindow.h"

void registerStartupObjects(KorvelViewer& app) {
    app.add(dataModule, &DataModule::initialize);
    app.add(mainWindow, &MainWindow::initialize);
    app.add(settingsWindow, &SettingsWindow::initialize);
    app.add(aboutBox, &AboutBox::initialize);
}
