// Making what was written to a file reach the disk, so that a write the system cannot complete
// is reported while the file is still open.
#pragma once

class QFileDevice;

// Hands the file's written data to the disk; false when the system reports an error.
bool syncToDisk(QFileDevice& file);
