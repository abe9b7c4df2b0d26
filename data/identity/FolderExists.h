// Whether a folder exists, a link followed to its target: what the real platform services of
// every system answer for AppPlatformServices::folderExists.
#pragma once

#include <QString>

bool folderExistsFollowingLinks(const QString& path);
