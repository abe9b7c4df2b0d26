// The program's one way to show a message in its own dialog.
#pragma once

#include <QString>

// Shows a MessageDialog captioned "Korvel", in the main window's style with white text, for
// one message of the given type (see MessageType), and returns the button's modal result.
// The dialog is freed on every path, also when showing it throws.
int showMessageDialog(QString title, QString body, int type);
