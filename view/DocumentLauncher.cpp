/*
 * Opens a document through shellOpen and returns its result code unchanged.
 */
#include "view/DocumentLauncher.h"

int openDocument(const QString& file) {
    return shellOpen(file, QString(), QString(), kShowNormal);
}
