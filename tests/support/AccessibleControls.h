// What a screen reader gets from Qt for the controls of a window: the accessible interfaces
// of every shown control a user can reach or operate, walked as the platform bridges walk them.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// One line for each shown control under window (button, check box, text field, combo box,
// table, or anything that takes the focus) whose accessible name or description is empty,
// naming its role and object name; empty when every one has both.
QStringList unnamedControls(QWidget* window);

// "role 'name'" for each control under window that unnamedControls looks at.
QStringList accessibleControls(QWidget* window);
