// The look of the log grid's popup menus (the grid's context menu and its header's column
// menu): the main window's dark style, with a frame and separators that show on it.
#pragma once

class QMenu;

// A popup is a window of its own and takes no look from the grid; this gives it one.
void styleGridMenu(QMenu* menu);
