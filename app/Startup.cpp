#include "app/Startup.h"

#include "app/KorvelViewer.h"
#include "data/DataUnit.h"
#include "dialogs/AboutUnit.h"
#include "dialogs/SettingsUnit.h"
#include "view/MainUnit.h"

void register_forms(KorvelViewer& app) {
    app.CreateForm(DataModule1, &TDataModule1::DataModuleCreate);
    app.CreateForm(MainForm, &TMainForm::FormCreate);
    app.CreateForm(SettingsForm, &TSettingsForm::FormCreate);
    app.CreateForm(AboutBox, &TAboutBox::FormCreate);
}
