/*
 * Gathers one PNG resource per size into a single QIcon.
 */
#include "app/ProgramIcon.h"

QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 256})
        icon.addFile(QStringLiteral(":/icons/korvel-%1.png").arg(size), QSize(size, size));
    return icon;
}
