#include "app/Startup.h"

#include "app/KorvelViewer.h"
#include "data/DataModule.h"
#include "data/error/AppError.h"
#include "dialogs/AboutBox.h"
#include "dialogs/SettingsWindow.h"
#include "view/MainWindow.h"

void registerStartupObjects(KorvelViewer& app) {
    app.add(dataModule, &DataModule::initialize);
    // The main window runs its queries on the data module's log query.
    app.registry().addBuilt(mainWindow, &MainWindow::initialize, [] {
        if (!dataModule)
            throw AppError(QStringLiteral("The main window has no data module to show."));
        return std::make_unique<MainWindow>(*dataModule->logQuery);
    });
    // The settings window names the log the data module opened, which stays open when the
    // user configures another one.
    app.registry().addBuilt(settingsWindow, &SettingsWindow::initialize, [] {
        auto window = std::make_unique<SettingsWindow>();
        if (dataModule)
            window->setOpenLogPath(dataModule->logConnection->param(QStringLiteral("Database")));
        return window;
    });
    app.add(aboutBox, &AboutBox::initialize);
}
