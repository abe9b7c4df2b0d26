// What the program creates at start-up, in this order: the data module dataModule, the main
// window mainWindow over the data module's log query, the settings window settingsWindow and
// the about box aboutBox.
#pragma once

class KorvelViewer;

void registerStartupObjects(KorvelViewer& app);
