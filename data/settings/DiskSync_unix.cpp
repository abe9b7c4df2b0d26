#include "data/settings/DiskSync.h"

#include <QFileDevice>

#include <unistd.h>

bool sync_to_disk(QFileDevice& file) {
    return file.flush() && ::fsync(file.handle()) == 0;
}
