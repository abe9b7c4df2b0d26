// The program's own icon, the same picture as the Windows program file's icon, for the title
// bar and the task bar of every window.
#pragma once

#include <QIcon>

// Every size the icon is drawn at, from 16 to 256 pixels.
QIcon programIcon();
