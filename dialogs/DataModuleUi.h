// What the data module shows while it works: the plain message box (OK, titled with the
// application's name) for a message such as a missing log file, and Qt's wait cursor while
// the log is opened or queried. The data library only calls out; this puts the real
// widgets in place.
#pragma once

// Installs the message box and the busy cursor process-wide; the program does this at start-up.
void installDataModuleUi();
