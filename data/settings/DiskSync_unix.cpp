/*
 * fsync covers only what the system holds, so Qt's buffer is flushed first.
 */
#include "data/settings/DiskSync.h"

#include <QFileDevice>

#include <unistd.h>

bool syncToDisk(QFileDevice& file) {
    return file.flush() && ::fsync(file.handle()) == 0;
}
