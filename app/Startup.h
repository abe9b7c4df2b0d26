// What the program creates at start-up, in this order: the data module DataModule1, the main
// window MainForm, the settings window SettingsForm and the about box AboutBox.
#pragma once

class KorvelViewer;

void register_forms(KorvelViewer& app);
