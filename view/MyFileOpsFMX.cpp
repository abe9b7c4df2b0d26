/*
 * Opens a document through shell_open and passes its result back unchanged.
 */
#include "view/MyFileOpsFMX.h"

int open_document(const QString& file) {
    return shell_open(file, QString(), QString(), SW_SHOWNORMAL_CMD);
}
