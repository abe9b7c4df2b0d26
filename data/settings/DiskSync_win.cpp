#include "data/settings/DiskSync.h"

#include <QFileDevice>

#include <io.h>

// QFileDevice::handle() gives a C runtime descriptor for the file's handle; _commit flushes
// that handle's buffers to the disk.
bool syncToDisk(QFileDevice& file) {
    return file.flush() && _commit(file.handle()) == 0;
}
